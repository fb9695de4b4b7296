/*
 * Sets up the model before a frame is fitted. Every call writes the same constants for votes and
 * flesh into the bones, overwriting whatever they held. The root is then moved to the mean of its
 * votes, but just while it still stands at the origin, so later frames go on from the pose they
 * find.
 */
#include "poseoptimization/processing/MeanPointProcessor.h"

#include "poseoptimization/Points.h"

#include <optional>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

/// Millimetres, but for the extent, which is in bone lengths.
struct Flesh {
    BoneId bone;
    // Goes to both of the bone's radii; without a value both stay as they are.
    std::optional<float> radius;
    float capsuleRadius;
    float capsuleExtent;
    float intersectionRadius;
};

// The two sides of the body differ, and the bones that are missing here have no flesh at all.
// The weights that configurations give the terms go with these numbers.
constexpr Flesh FLESH[] = {
    {CLAVICLE_A, 80, 250, 1.7f, 30}, {UPPER_ARM_A, 90, 90, 1, 25},
    {FOREARM_A, 80, 80, 1, 20},      {PALM_A, std::nullopt, 80, 4, 5},
    {ARM_END_A, 80, 250, 1.7f, 30},  {CLAVICLE_B, 90, 90, 1, 25},
    {UPPER_ARM_B, 80, 80, 1, 20},    {FOREARM_B, std::nullopt, 80, 4, 5},
    {PALM_B, 200, 300, 1, 50},       {ARM_END_B, 70, 100, 1, 50},
    {UPPER_SPINE, 100, 180, 3, 50},  {SKULL, 200, 300, 1, 50},
    {HEAD_END, 10, 300, 1, 30},      {LOWER_SPINE, 90, 180, 1.3f, 60},
    {PELVIS_A, 90, 120, 1, 40},      {SHIN_A, 10, 300, 1, 30},
    {LEG_END_A, 90, 180, 1.3f, 60},  {PELVIS_B, 90, 120, 1, 40},
};

void setVoteModels(Skeleton& skeleton)
{
    constexpr double OUTLIER_WEIGHT = 1e-7;
    constexpr double CLOUD_DEVIATION_MM = 50;
    constexpr double WIDEST_WEIGHTS_DEVIATION_MM = 1150;

    // Starts at 1, so the bone with id 0 keeps its own vote constants.
    for (size_t id = 1; id < skeleton.getBoneCount(); ++id) {
        Bone& bone = *skeleton.getBone(id);
        bone.setCloudOutlierWeight(OUTLIER_WEIGHT);
        // The setters take variances, so deviations are squared: 50 mm becomes 2500.
        bone.setCloudVariance(CLOUD_DEVIATION_MM * CLOUD_DEVIATION_MM);
        bone.setWeightsVariance(WIDEST_WEIGHTS_DEVIATION_MM * WIDEST_WEIGHTS_DEVIATION_MM);
    }
}

void setFlesh(Skeleton& skeleton)
{
    // Bones that are not in the table keep their values.
    for (const Flesh& flesh : FLESH) {
        Bone& bone = *skeleton.getBone(flesh.bone);
        if (flesh.radius) {
            bone.setRadius0(*flesh.radius);
            bone.setRadius1(*flesh.radius);
        }
        bone.setCapsuleRadius(flesh.capsuleRadius);
        bone.setCapsuleExtent(flesh.capsuleExtent);
        bone.setIntersectionRadius(flesh.intersectionRadius);
    }
}

} // namespace

void MeanPointProcessor::process(const FrameData& frameData, Skeleton& skeleton)
{
    constexpr double AT_ORIGIN_MM = 1e-6;

    setVoteModels(skeleton);
    setFlesh(skeleton);

    Bone& root = *skeleton.getBone(ROOT);
    // Once the offset has been set from votes away from the origin, this test fails and the votes
    // no longer move the root here.
    if (root.getOffset().norm() < AT_ORIGIN_MM) {
        // `jointClouds` is dereferenced here alone, so it must be present when the root is at the
        // origin.
        const VoteCloud& torsoVotes = frameData.jointClouds->ofBone(ROOT);
        root.setOffset(toVector(utils::clusterization::plainMean(torsoVotes)));
        // Brings the transforms in line with the new offset before the model is used.
        skeleton.updateTransforms();
    }
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
