/*
 * Builds the pose optimization skeletonizer. The XML creator assembles the parameters itself, from
 * the regression parameters of the node and the framework settings of its child, while the JSON
 * creator hands its section to a constructor that takes it. Both pass the same limit on user ids.
 */
#include "creators/PoseOptimizationCreators.h"

#include "poseoptimization/PoseOptimizationSkeletonizer.h"

namespace qel::config {
namespace {

using namespace skeletonization::skeletonizer;

/// Users with this id or a higher one get no skeleton.
constexpr int USER_SLOT_COUNT = 25;

} // namespace

std::unique_ptr<AbstractSkeletonizer> XMLPoseOptimization::create(SkeletonPipeline& pipeline,
                                                                  const XmlNode& node)
{
    using poseoptimization::FrameworkSettings;

    // Braces are evaluated from left to right, so the regression parameters are loaded before the
    // framework settings.
    const PoseOptimizationSkeletonizerParameters parameters{
        loadRegressionParameters(pipeline.parts(), pipeline.dir, node),
        {FrameworkSettings::read(pipeline.dir, node.child("configuration")), USER_SLOT_COUNT}};
    return std::make_unique<PoseOptimizationSkeletonizer>(parameters);
}

std::unique_ptr<AbstractSkeletonizer> PtreePoseOptimization::create(SkeletonPipeline& pipeline,
                                                                    const JsonNode& node)
{
    return std::make_unique<PoseOptimizationSkeletonizer>(pipeline.parts(), pipeline.dir, node,
                                                          USER_SLOT_COUNT);
}

} // namespace qel::config
