/*
 * Builds the classification skeletonizer from either configuration format. Two overloads of
 * readSettings gather the file names and coefficients of an XML or JSON node into one Settings, so
 * that create is written once for both. It loads the colours, sizes the forest by their number,
 * loads and rescales the forest, and hands it over together with the pipeline's parts.
 */
#include "creators/ClassificationCreator.h"

#include "classification/ClassificationSkeletonizer.h"
#include "colorclasses/ColorClasses.h"
#include "io/Checks.h"

namespace qel::config {
namespace {

using classification::bodyclassifier::TableForest;
using utils::io::getPositive;

struct Settings {
    std::string forestFile;
    std::string colorsFile;
    std::string votesFile;
    float treeNormCoef;
    float normCoef;
    float scale;
};

Settings readSettings(const XmlNode& skeletonizer)
{
    // The file names and coefficients sit on the child element, but the scale belongs to the
    // skeletonizer element itself and falls back to 1.
    const XmlNode node = skeletonizer.child("configuration");
    return {
        node.get<std::string>("treesConfigFile"), node.get<std::string>("classesConfigFile"),
        node.get<std::string>("cfgFile"),         getPositive<float>(node, "treeNormCoef"),
        getPositive<float>(node, "normCoef"),     skeletonizer.get("basicSkelScaleFactor", 1.f)};
}

Settings readSettings(const JsonNode& section)
{
    const JsonNode node = section.child("Classification");
    // Required, although the trees run on the processor whatever it says.
    node.get<bool>("UseGPU");
    return {node.get<std::string>("Tree"),        node.get<std::string>("Bodyparts"),
            node.get<std::string>("CfgFile"),     getPositive<float>(node, "TreeNormCoef"),
            getPositive<float>(node, "NormCoef"), node.get<float>("Scale")};
}

} // namespace

template <typename Node>
std::unique_ptr<AbstractSkeletonizer>
ClassificationCreator<Node>::create(SkeletonPipeline& pipeline, const Node& node)
{
    using namespace skeletonization::skeletonizer;

    const Settings settings = readSettings(node);
    utils::colorclasses::ColorClasses colors;
    colors.loadFromFile(pipeline.dir + settings.colorsFile);

    // The forest is constructed for the number of colours, so the colours have to be loaded before
    // it.
    const auto forest = std::make_shared<TableForest>(colors.size());
    const std::string forestPath = pipeline.dir + settings.forestFile;
    forest->loadFromFile(forestPath);
    // A forest file may load and still yield no tree, so the count is checked before the forest is
    // used.
    if (forest->treeCount() == 0)
        throw std::runtime_error("The forest has no tree: " + forestPath);
    forest->setTreesName(pipeline.dir);
    forest->rescaleOffsets(settings.treeNormCoef, settings.normCoef);

    return std::make_unique<ClassificationSkeletonizer>(ClassificationParameters{
        forest, pipeline.parts(), pipeline.dir + settings.votesFile, settings.scale});
}

template class ClassificationCreator<XmlNode>;
template class ClassificationCreator<JsonNode>;

} // namespace qel::config
