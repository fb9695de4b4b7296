#pragma once

#include "voting/StatisticsJoint.h"

namespace qel::skeletonization::skeletonizer {

/// What the vote cloud of a joint that is in plain view looks like.
struct JointTuning {
    float voteShare;  ///< The share of the sampled pixels that vote for the joint.
    double cutoff;    ///< Millimetres; of the mean shift through its cloud.
    double bandwidth; ///< Likewise.
    int voteCount;
};

/// By `StatisticsJoint`.
constexpr std::array<JointTuning, VOTED_JOINT_COUNT> JOINT_TUNING = {{
    {0.09f, 200, 100, 350},  // head
    {0.09f, 200, 100, 360},  // neck
    {0.5f, 400, 200, 1780},  // torso
    {0.5f, 400, 300, 1740},  // waist
    {0.1f, 100, 100, 610},   // shoulder A
    {0.075f, 150, 150, 100}, // elbow A
    {0.065f, 200, 200, 140}, // wrist A
    {0.1f, 100, 100, 610},   // shoulder B
    {0.075f, 150, 150, 100}, // elbow B
    {0.065f, 200, 200, 140}, // wrist B
    {0.29f, 400, 300, 1550}, // hip A
    {0.15f, 300, 200, 400},  // knee A
    {0.06f, 300, 200, 65},   // ankle A
    {0.29f, 400, 300, 1550}, // hip B
    {0.15f, 300, 200, 400},  // knee B
    {0.06f, 300, 200, 65},   // ankle B
    {0.05f, 350, 200, 140},  // hand A
    {0.05f, 350, 200, 140},  // hand B
    {0.48f, 400, 200, 1500}, // collar
}};

/// Where the search through a cloud begins: at the joint's predicted place if it has one.
inline cv::Point3f searchStart(const cv::Point3f& predicted, const VoteCloud& cloud)
{
    return predicted.z > 0 ? predicted : utils::clusterization::plainMean(cloud);
}

} // namespace qel::skeletonization::skeletonizer
