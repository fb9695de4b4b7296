#pragma once

#include "config/SkeletonPipeline.h"
#include "io/Json.h"
#include "io/Xml.h"

#include <memory>

namespace qel::config {

using utils::io::JsonNode;
using utils::io::XmlNode;

/// Builds one kind of product from a `JsonNode` or an `XmlNode`.
template <typename Product, typename Node>
class AbstractCreator {
public:
    virtual ~AbstractCreator() = default;

    /// The product may borrow what `pipeline` holds so far. Throws for an unusable configuration.
    virtual std::unique_ptr<Product> create(SkeletonPipeline& pipeline, const Node& node) = 0;
};

template <typename Node>
using SkeletonizerCreator = AbstractCreator<AbstractSkeletonizer, Node>;
template <typename Node>
using FilterCreator = AbstractCreator<AbstractSkeletonFilter, Node>;
template <typename Node>
using OrientationCreator = AbstractCreator<AbstractOrientationFinder, Node>;

} // namespace qel::config
