/*
 * Builds the Vitruvian skeletonizer. The overloads of filesNodeOf and readScale hide where each
 * format keeps its file names and its scale, so create is shared. It joins the names to the
 * pipeline's directory, checks the mesh type, has a manifold built with XML loaders for mesh and
 * skeleton, and passes it on with the scale and the parts.
 */
#include "creators/VitruvianCreator.h"

#include "vitruvian/VitruvianManifold.h"
#include "vitruvian/VitruvianSkeletonizer.h"

#include <charconv>
#include <iostream>

namespace qel::config {
namespace {

constexpr char SCALE_KEY[] = "basicSkelScaleFactor";

// In XML the file names are on the child and the scale on the skeletonizer element, so create
// works with both nodes.
XmlNode filesNodeOf(const XmlNode& skeletonizer)
{
    return skeletonizer.child("configuration");
}

JsonNode filesNodeOf(const JsonNode& section)
{
    return section;
}

/// 1 for a text that is no number at all, but an error for one that is not finite.
float readScale(const XmlNode& skeletonizer)
{
    const auto text = skeletonizer.get<std::string>(SCALE_KEY, "");
    // from_chars takes neither leading spaces nor a plus sign, so they are skipped. If nothing
    // else is in the text the search gives npos, which min turns into the end of the text.
    const char* start = text.data() + std::min(text.find_first_not_of(" +"), text.size());
    double ignored = 0;
    const std::errc error = std::from_chars(start, text.data() + text.size(), ignored).ec;
    // "abc" gives invalid_argument and so 1. Texts such as "0.5", "inf" and "1e999" give another
    // result and go on to get, which has the last word.
    return error == std::errc::invalid_argument ? 1 : skeletonizer.get<float>(SCALE_KEY);
}

float readScale(const JsonNode& section)
{
    return section.get<float>(SCALE_KEY);
}

} // namespace

template <typename Node>
std::unique_ptr<AbstractSkeletonizer> VitruvianCreator<Node>::create(SkeletonPipeline& pipeline,
                                                                     const Node& node)
{
    using namespace skeletonization::skeletonizer;

    const Node settings = filesNodeOf(node);
    const auto text = [&](const char* key) { return settings.template get<std::string>(key); };
    VitruvianSkeletonizerFiles files;
    files.classesFile = pipeline.dir + text("classesConfigFile");
    files.treesFile = pipeline.dir + text("treesConfigFile");
    files.statisticsFile = pipeline.dir + text("statFileName");
    files.meshFile = pipeline.dir + text("meshFileName");
    files.skeletonFile = pipeline.dir + text("skeletonFileName");
    files.matchDataFile = pipeline.dir + text("matchdataFileName");
    files.priorDataFile = pipeline.dir + text("priordataFileName");
    files.coordConverter = pipeline.coordConverter.get();
    const float scale = readScale(node);

    // The file names have been read by now, so a missing one is reported before a wrong mesh type.
    if (text("meshType") != "xml") {
        std::cerr << "ERROR: unknown mesh type" << std::endl;
        settings.reject("meshType", "must be \"xml\"");
    }
    auto parts = std::make_unique<VitruvianParts>();
    parts->meshLoader = std::make_unique<XMLMeshLoader<Mesh>>();
    parts->skeletonLoader = std::make_unique<XMLSkeletonLoader>();

    auto manifold = createVitruvianManifold(std::move(parts), files);
    // Failure arrives as a null pointer, and the path of the configuration is put in front of the
    // message.
    if (!manifold) {
        const std::string message = "Vitrivian manifold cannot be created";
        std::cerr << message << std::endl;
        throw std::runtime_error(pipeline.path + ": " + message);
    }
    return std::make_unique<VitruvianSkeletonizer>(scale, std::move(manifold), pipeline.parts());
}

template class VitruvianCreator<XmlNode>;
template class VitruvianCreator<JsonNode>;

} // namespace qel::config
