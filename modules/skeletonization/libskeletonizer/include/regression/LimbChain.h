#pragma once

#include "voting/StatisticsJoint.h"

#include <array>

namespace qel::skeletonization::skeletonizer {

/// The joints of an arm or a leg from the trunk outwards, which are searched for together.
struct LimbChain {
    static constexpr int ARM_JOINTS = 4;

    /// Millimetres from each joint to the next; always above 0.
    using Lengths = std::array<float, ARM_JOINTS - 1>;

    bool isArm() const { return size == ARM_JOINTS; }

    int index; ///< In `LIMB_CHAINS`, and among the chains of a skeleton filter.
    int size;
    std::array<StatisticsJoint, ARM_JOINTS> joints;
    Lengths lengths;
};

/// With the lengths that are expected of a user until their own have been seen.
constexpr std::array<LimbChain, 4> LIMB_CHAINS = {{
    {0, 4, {STAT_SHOULDER_A, STAT_ELBOW_A, STAT_WRIST_A, STAT_HAND_A}, {207, 254, 50}},
    {1, 4, {STAT_SHOULDER_B, STAT_ELBOW_B, STAT_WRIST_B, STAT_HAND_B}, {207, 254, 50}},
    {2, 3, {STAT_HIP_A, STAT_KNEE_A, STAT_ANKLE_A}, {452, 407}},
    {3, 3, {STAT_HIP_B, STAT_KNEE_B, STAT_ANKLE_B}, {452, 407}},
}};

/// One real-world point for each `StatisticsJoint`; the origin where there is none.
using VotedJoints = std::array<cv::Point3f, VOTED_JOINT_COUNT>;

} // namespace qel::skeletonization::skeletonizer
