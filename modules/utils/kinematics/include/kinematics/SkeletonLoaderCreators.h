/*
 * Turns the two file names in a configuration node into a model loader. Each concrete creator
 * passes its own pair of keys to `makeLoader`, which puts the directory before both names and
 * constructs an `XMLSkeletonLoader`; the two differ only in node type and in the spelling of the
 * keys. The factory aliases at the end pick a creator by string, and give null for a string under
 * which none was added.
 */
#pragma once

#include "io/Json.h"
#include "io/Xml.h"
#include "kinematics/SkeletonLoaders.h"
#include "patterns/AbstractFactory.h"

namespace qel::utils::kinematics {

/// Makes the loader for the model files that a configuration node names.
template <typename Node>
class SkeletonLoaderCreator : public patterns::AbstractCreator<AbstractSkeletonLoader, Node> {
public:
    /// The files lie in `dir`.
    explicit SkeletonLoaderCreator(std::string dir) : _dir(std::move(dir)) {}

protected:
    // The files are read within this call, because the loader reads them on construction; an
    // exception about their content therefore leaves through `create`.
    std::unique_ptr<AbstractSkeletonLoader> makeLoader(const Node& node, const char* skeletonKey,
                                                       const char* limitsKey) const
    {
        const auto path = [&](const char* key) {
            return _dir + '/' + node.template get<std::string>(key);
        };
        // Looked up in a statement of its own because arguments are evaluated in no fixed order:
        // this way the skeleton key is always read before the limits key.
        const std::string skeletonFile = path(skeletonKey);
        return std::make_unique<XMLSkeletonLoader>(skeletonFile, path(limitsKey));
    }

private:
    std::string _dir;
};

class XMLSkeletonLoaderCreator : public SkeletonLoaderCreator<io::XmlNode> {
public:
    using SkeletonLoaderCreator::SkeletonLoaderCreator;

    std::unique_ptr<AbstractSkeletonLoader> create(const io::XmlNode& node) const override
    {
        return makeLoader(node, "skeletonFile", "limitsBoneFile");
    }
};

class PtreeSkeletonLoaderCreator : public SkeletonLoaderCreator<io::JsonNode> {
public:
    using SkeletonLoaderCreator::SkeletonLoaderCreator;

    std::unique_ptr<AbstractSkeletonLoader> create(const io::JsonNode& node) const override
    {
        return makeLoader(node, "SkeletonFile", "LimitsBone");
    }
};

template <typename Node>
using LoaderFactory = patterns::AbstractFactory<AbstractSkeletonLoader, SkeletonLoaderCreator<Node>,
                                                Node, std::string>;
using SkeletonLoaderFactory = LoaderFactory<io::XmlNode>;
using PtreeSkeletonLoaderFactory = LoaderFactory<io::JsonNode>;

} // namespace qel::utils::kinematics
