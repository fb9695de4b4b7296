/*
 * Gathers what the regression needs from a configuration section, in JSON or in XML. Each overload
 * reads its own keys, puts the model's settings into a common structure and the rest into the
 * parameters, and leaves the model to loadModel(). That loads the forest and its statistics, fits
 * the forest to the depth of the images and picks the provider that will cast the votes.
 */
#include "voting/RegressionParameters.h"

#include "colorclasses/ColorClasses.h"
#include "io/Checks.h"

#include <iostream>

namespace qel::skeletonization::skeletonizer {
namespace {

using utils::io::getPositive;
using utils::normalization::DepthMapNormalizer;

/// What both formats say about the learned model. The files lie in the configuration directory.
struct ModelSettings {
    std::string forestFile;
    std::string statisticsPrefix;
    float normCoef = 0;     ///< The reference depth of the images that the forest will see,
    float treeNormCoef = 0; ///< and of those that it was trained on.
    int classCount = 0;
    std::string predictType;
};

// The parts and the scale must already be in the parameters, because the points provider is built
// from them. The directory is joined to the file names as it is, so it has to end with a
// separator.
void loadModel(const ModelSettings& settings, const std::string& directory,
               RegressionParameters& parameters)
{
    const auto forest = std::make_shared<TableForest>(settings.classCount);
    forest->loadFromFile(directory + settings.forestFile);
    forest->setTreesName(directory);
    // Works on the offsets just loaded, so it cannot come earlier. The reference depth of the
    // training goes first, that of the images second.
    forest->rescaleOffsets(settings.treeNormCoef, settings.normCoef);
    // The statistics are loaded for as many trees as the forest has, which is known only now.
    const ForestStatistics statistics =
        loadForestStatistics(directory + settings.statisticsPrefix, forest->treeCount());
    // The provider looks votes up by tree and leaf number, so forest and statistics have to agree
    // before it is built.
    checkStatistics(*forest, statistics);

    parameters.forest = forest;
    parameters.statistics = statistics;
    if (statistics.empty()) {
        // The skeletonizer's refusal is a fixed text, which cannot say which file is to blame.
        std::cerr << directory + settings.forestFile << ": the forest has no trees" << std::endl;
        // Leaves without creating a provider, though the empty forest and statistics have already
        // been handed over.
        return;
    }

    const auto* normalizer = dynamic_cast<DepthMapNormalizer*>(parameters.parts.normalizer);
    const auto* converter = parameters.parts.coordConverter;
    const auto scale = static_cast<float>(parameters.scale);
    // Only this exact text selects the variant that divides the pixels among the trees. Any other
    // value, a misspelt one included, gives the basic provider, where each tree sees the whole
    // sample.
    if (settings.predictType == "random_tree_choose") {
        parameters.pointsProvider = std::make_shared<RandomTreePredictedPointsProvider>(
            normalizer, converter, forest, statistics, scale);
    } else {
        parameters.pointsProvider = std::make_shared<BasicPredictedPointsProvider>(
            normalizer, converter, forest, statistics, scale);
    }
}

// The XML format names a file of colour classes where the JSON one states their number, so the
// classes are loaded just to be counted.
int countColorClasses(const std::string& path)
{
    utils::colorclasses::ColorClasses classes;
    classes.loadFromFile(path);
    return static_cast<int>(classes.size());
}

// A missing normalizer fails the cast just as one of another kind does. The message goes to the
// error stream as well as into the exception.
DepthMapNormalizer& requireDepthMapNormalizer(const SkeletonizerParts& parts)
{
    if (auto* normalizer = dynamic_cast<DepthMapNormalizer*>(parts.normalizer))
        return *normalizer;
    const std::runtime_error error("Can not cast DepthMapNormalizer");
    std::cerr << error.what() << std::endl;
    throw error;
}

} // namespace

RegressionParameters loadRegressionParameters(const SkeletonizerParts& parts,
                                              const std::string& directory,
                                              const utils::io::JsonNode& section)
{
    RegressionParameters parameters;
    parameters.parts = parts;

    ModelSettings model;
    model.forestFile = section.get<std::string>("Regression.Tree");
    model.statisticsPrefix = section.get<std::string>("Regression.Stat");
    parameters.scale = section.get<double>("Regression.Scale");
    // Both reference depths are whole numbers in this format, while the XML one reads them as
    // floats.
    model.normCoef = static_cast<float>(getPositive<int>(section, "Regression.NormCoef"));
    model.treeNormCoef = static_cast<float>(getPositive<int>(section, "Regression.TreeNormCoef"));
    model.classCount = section.get<int>("Regression.ClassesCount");
    parameters.meanHeight = static_cast<float>(section.get<int>("Regression.MeanHeight"));
    parameters.minHeightScale = section.get<float>("Regression.MinHeightScale");
    parameters.maxHeightScale = section.get<float>("Regression.MaxHeightScale");
    parameters.useGPU = section.get<bool>("Regression.UseGPU");
    model.predictType = section.get<std::string>("Regression.PredictType");

    loadModel(model, directory, parameters);
    return parameters;
}

RegressionParameters loadRegressionParameters(const SkeletonizerParts& parts,
                                              const std::string& directory,
                                              const utils::io::XmlNode& skeletonizer)
{
    const utils::io::XmlNode node = skeletonizer.child("configuration");
    RegressionParameters parameters;
    parameters.parts = parts;

    ModelSettings model;
    model.statisticsPrefix = node.get<std::string>("statFile");
    model.forestFile = node.get<std::string>("treesConfigFile");
    model.classCount = countColorClasses(directory + node.get<std::string>("classesConfigFile"));
    model.treeNormCoef = getPositive<float>(node, "treeNormCoef");
    model.normCoef = getPositive<float>(node, "normCoef");
    model.predictType = node.get<std::string>("predictType");
    // The switch is a number here: absent or 0 means off, anything else on.
    parameters.useGPU = node.get("useGPU", 0) != 0;
    // The scale stands on the skeletonizer element itself, not in its configuration child, and is
    // 1 if absent.
    parameters.scale = skeletonizer.get("basicSkelScaleFactor", 1.0f);
    // Read as a whole number and then converted, so it is asked for only if present; otherwise the
    // initial value stays.
    if (node.has("meanHeight"))
        parameters.meanHeight = static_cast<float>(node.get<int>("meanHeight"));
    // The present value serves as the default, so an absent attribute changes nothing.
    parameters.minHeightScale = node.get("minHeightScale", parameters.minHeightScale);
    parameters.maxHeightScale = node.get("maxHeightScale", parameters.maxHeightScale);

    // Changes the normalizer that the caller passed in, so whatever else uses that object gets the
    // new reference depth too. The JSON overload leaves it alone.
    requireDepthMapNormalizer(parts).referenceDepth = model.normCoef;
    loadModel(model, directory, parameters);
    return parameters;
}

} // namespace qel::skeletonization::skeletonizer
