/*
 * Builds the regression skeletonizer and the angle skeletonizer, which adds data on the trees'
 * view angles to the same parameters. The overloads of makeRegression and readAngleSettings hold
 * what differs between the formats, and the create methods are shared. For an angle skeletonizer
 * the regression parameters are loaded and tried out first, because the angle list is checked
 * against the tree count of their forest.
 */
#include "creators/RegressionCreators.h"

#include "angle/AngleSkeletonizer.h"

namespace qel::config {
namespace {

using namespace skeletonization::skeletonizer;

// XML needs neither the directory nor the node, but the signature matches the JSON overload so
// that the templates can call either.
std::unique_ptr<AbstractSkeletonizer> makeRegression(const RegressionParameters& parameters,
                                                     const std::string&, const XmlNode&)
{
    return std::make_unique<RegressionSkeletonizer>(parameters);
}

std::unique_ptr<AbstractSkeletonizer> makeRegression(const RegressionParameters& parameters,
                                                     const std::string& directory,
                                                     const JsonNode& section)
{
    return std::make_unique<RegressionSkeletonizer>(parameters, directory, section);
}

template <typename Node>
std::shared_ptr<const AngleProvider> readAngleProvider(const Node& node)
{
    enum { THREE_POINTS = 1, FOUR_POINTS = 2 };
    // A number other than 1 or 2, such as 0 or 7, selects the two-point provider.
    switch (node.template get<int>("angleProviderType")) {
    case THREE_POINTS:
        return std::make_shared<ThreePointAngleProvider>();
    case FOUR_POINTS:
        return std::make_shared<FourPointAngleProvider>();
    default:
        return std::make_shared<TwoPointAngleProvider>();
    }
}

template <typename Node>
std::vector<TreeAngleParameters> readTreeAngles(const std::vector<Node>& trees)
{
    std::vector<TreeAngleParameters> angles;
    // The entries keep the order of the file, and none of the three values has a default.
    for (const Node& tree : trees) {
        angles.push_back({tree.template get<int>("id"), tree.template get<float>("angle"),
                          tree.template get<float>("range")});
    }
    return angles;
}

/// Every tree needs an element; any further ones are not read.
void readAngleSettings(const XmlNode& skeletonizer, AngleSkeletonizerParameters& parameters)
{
    const XmlNode configuration = skeletonizer.child("configuration");
    parameters.angleProvider = readAngleProvider(configuration);

    const XmlNode list = configuration.child("treesAngleParameters");
    const std::vector<XmlNode> trees = list.children("tree");
    const int treeCount = parameters.forest->treeCount();
    // Checked before the list is cut, since begin() + treeCount would run past the end of a
    // shorter one. With 3 trees, 2 elements are refused, and of 5 the first 3 are taken.
    if (trees.size() < static_cast<size_t>(treeCount))
        list.reject("", "needs a <tree> for each of the forest's " + std::to_string(treeCount));
    // The template argument is written out because it cannot be deduced from a braced pair of
    // iterators.
    parameters.treeAngles = readTreeAngles<XmlNode>({trees.begin(), trees.begin() + treeCount});
}

void readAngleSettings(const JsonNode& section, AngleSkeletonizerParameters& parameters)
{
    parameters.angleProvider = readAngleProvider(section);
    section.get<int>("angleDelta"); // Required, although the hysteresis is fixed.

    const std::vector<JsonNode> trees = section.child("treesAngleParameters").children();
    // The rule differs from the XML one: fewer entries than trees are accepted here, and more are
    // refused instead of being cut.
    if (trees.size() > static_cast<size_t>(parameters.forest->treeCount()))
        section.reject("treesAngleParameters", "has more entries than the forest has trees");
    parameters.treeAngles = readTreeAngles(trees);
    parameters.scale = section.get<float>("basicSkelScaleFactor");
}

} // namespace

template <typename Node>
std::unique_ptr<AbstractSkeletonizer> RegressionCreator<Node>::create(SkeletonPipeline& pipeline,
                                                                      const Node& node)
{
    return makeRegression(loadRegressionParameters(pipeline.parts(), pipeline.dir, node),
                          pipeline.dir, node);
}

template <typename Node>
std::unique_ptr<AbstractSkeletonizer>
AngleSkeletonizerCreator<Node>::create(SkeletonPipeline& pipeline, const Node& node)
{
    AngleSkeletonizerParameters parameters;
    // Through this reference to the base, the assignment fills the regression part and leaves the
    // angle members alone.
    RegressionParameters& regression = parameters;
    regression = loadRegressionParameters(pipeline.parts(), pipeline.dir, node);
    makeRegression(regression, pipeline.dir, node); // Only for what it refuses.
    // This needs the forest from the step above, whose tree count bounds the angle list.
    readAngleSettings(node, parameters);
    return std::make_unique<AngleSkeletonizer>(parameters);
}

template class RegressionCreator<XmlNode>;
template class RegressionCreator<JsonNode>;
template class AngleSkeletonizerCreator<XmlNode>;
template class AngleSkeletonizerCreator<JsonNode>;

} // namespace qel::config
