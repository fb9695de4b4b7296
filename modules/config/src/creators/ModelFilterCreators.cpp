/*
 * Builds the filters that need model files, the kinematic one and the FABRIK one. Format supplies
 * the key names and the loader type of each configuration format, so the loading functions and
 * both create methods are written once. The kinematic path loads a skeleton through a loader
 * chosen by name and then reads the binds against its bone count. The FABRIK path loads one model
 * and keeps it for later filters. A model that cannot be loaded ends in an exception.
 */
#include "creators/ModelFilterCreators.h"

#include "filters/FABRIKFilter.h"
#include "filters/KinematicSkeletonFilter.h"
#include "kinematics/SkeletonLoaderCreators.h"
#include "kinematics/XMLFABRIKSkeletonLoader.h"

#include <iostream>

namespace qel::config {
namespace {

namespace kinematics = utils::kinematics;
using namespace skeletonization::skeletonizer;

/// What the two formats call things.
template <typename Node>
struct Format;

template <>
struct Format<XmlNode> {
    using LoaderCreator = kinematics::XMLSkeletonLoaderCreator;
    // This is the one loader name that the XML format accepts; the JSON format has its own and
    // refuses this one.
    static constexpr auto LOADER_NAME = "XMLSkeletonLoader";
    static constexpr auto LOADER = "loader";
    static constexpr auto BINDS_FILE = "cfgFile";
    static constexpr auto FABRIK_FILE = "skeletonFile";

    static bool alignsPalms(const XmlNode& node)
    {
        return node.find<bool>("palmsAlignment").value_or(false);
    }
};

template <>
struct Format<JsonNode> {
    using LoaderCreator = kinematics::PtreeSkeletonLoaderCreator;
    static constexpr auto LOADER_NAME = "PtreeSkeletonLoader";
    static constexpr auto LOADER = "Loader";
    static constexpr auto BINDS_FILE = "CfgFile";
    static constexpr auto FABRIK_FILE = "SkeletonFile";

    static bool alignsPalms(const JsonNode& node) { return node.get("PalmsAlignment", false); }
};

template <typename Node>
kinematics::Skeleton loadBoneModel(const std::string& dir, const Node& node)
{
    using Names = Format<Node>;
    // The factory lives for this call only and holds a single loader, which knows the directory
    // from the start and gets the node when it is created.
    kinematics::LoaderFactory<Node> loaders;
    loaders.add(Names::LOADER_NAME, std::make_unique<typename Names::LoaderCreator>(dir));

    const auto key = node.template get<std::string>(Names::LOADER);
    // An unknown key gives null here, so the error can name the node and its loader key.
    const auto loader = loaders.create(key, node);
    if (!loader)
        node.reject(Names::LOADER, "names the unknown loader \"" + key + '"');

    kinematics::Skeleton model;
    if (!loader->load(&model))
        throw std::runtime_error("Can not load skeleton from file: " + loader->path());
    return model;
}

KinematicBinds loadBinds(const std::string& path, size_t boneCount)
{
    const std::optional<XmlNode> document = XmlNode::tryLoad(path);
    // The binds file is XML whichever format names it, so this message is the same for both.
    if (!document) {
        throw std::runtime_error("XMLKinematicSkeletonFilter cannot open filter config file: " +
                                 path);
    }
    return KinematicBinds::read(*document, boneCount);
}

std::shared_ptr<const kinematics::FABRIKSkeleton> loadFABRIKModel(const std::string& path)
{
    auto model = std::make_shared<kinematics::FABRIKSkeleton>();
    if (!kinematics::XMLFABRIKSkeletonLoader(path).load(*model)) {
        const std::string message = "Can not load skeleton from file: " + path;
        std::clog << message << std::endl;
        throw std::runtime_error(message);
    }
    // A model can load and still have the wrong shape, so this is asked after the load and
    // reported with the path.
    if (!model->isHuman()) {
        throw std::runtime_error(path +
                                 ": the model needs 21 bones, 4 connections, no empty chain, "
                                 "and two arm chains of three bones or more");
    }
    return model;
}

} // namespace

template <typename Node>
std::unique_ptr<AbstractSkeletonFilter>
KinematicFilterCreator<Node>::create(SkeletonPipeline& pipeline, const Node& node)
{
    KinematicFilterParameters parameters;
    // The skeleton has to come first, because the binds are read against its bone count.
    parameters.skeleton = loadBoneModel(pipeline.dir, node);
    parameters.binds =
        loadBinds(pipeline.dir + node.template get<std::string>(Format<Node>::BINDS_FILE),
                  parameters.skeleton.getBonesCount());
    return std::make_unique<KinematicSkeletonFilter>(std::move(parameters));
}

template <typename Node>
std::unique_ptr<AbstractSkeletonFilter>
FABRIKFilterCreator<Node>::create(SkeletonPipeline& pipeline, const Node& node)
{
    // loadFABRIKModel throws before the assignment, so a failed load leaves _model null and the
    // next call tries its own file. After a success the file key is no longer read from the node,
    // while the palms setting still is for each filter.
    if (!_model) {
        _model = loadFABRIKModel(pipeline.dir +
                                 node.template get<std::string>(Format<Node>::FABRIK_FILE));
    }
    return std::make_unique<FABRIKFilter>(*_model, Format<Node>::alignsPalms(node));
}

template class KinematicFilterCreator<XmlNode>;
template class KinematicFilterCreator<JsonNode>;
template class FABRIKFilterCreator<XmlNode>;
template class FABRIKFilterCreator<JsonNode>;

} // namespace qel::config
