#pragma once

#include "clusterization/WeightedPoint.h"
#include "skeletonizer/Joint.h"

#include <array>

namespace qel::skeletonization::skeletonizer {

/// What a vote is for: the `joint` of the statistics files, and the index of a vote cloud.
enum StatisticsJoint : int {
    STAT_HEAD,
    STAT_NECK,
    STAT_TORSO,
    STAT_WAIST,
    STAT_SHOULDER_A,
    STAT_ELBOW_A,
    STAT_WRIST_A,
    STAT_SHOULDER_B,
    STAT_ELBOW_B,
    STAT_WRIST_B,
    STAT_HIP_A,
    STAT_KNEE_A,
    STAT_ANKLE_A,
    STAT_HIP_B,
    STAT_KNEE_B,
    STAT_ANKLE_B,
    STAT_HAND_A,
    STAT_HAND_B,
    STAT_COLLAR,

    // Optional votes, which stand for no joint and only ever feed the clouds above.
    STAT_NECK_SUBSTITUTE, ///< For the neck, at wherever the previous frame expects it.
    STAT_SPARE_WRIST_B,   ///< For wrist B, if it lands on that forearm.
    STAT_SPARE_WRIST_A,
};

/// The `Joint` that each statistics joint stands for, without the optional ones.
constexpr std::array<Joint, STAT_COLLAR + 1> RECORD_JOINT = {
    HEAD,  NECK,   TORSO,   WAIST, SHOULDER_A, ELBOW_A, WRIST_A, SHOULDER_B, ELBOW_B, WRIST_B,
    HIP_A, KNEE_A, ANKLE_A, HIP_B, KNEE_B,     ANKLE_B, HAND_A,  HAND_B,     COLLAR_A};

/// All statistics have clouds for at least this many joints.
constexpr int VOTED_JOINT_COUNT = RECORD_JOINT.size();

/// Where some pixel thinks a joint is: real-world millimetres, and a weight.
using Vote = utils::clusterization::WeightedPoint<cv::Point3f>;
using VoteCloud = std::vector<Vote>;
/// Indexed by `StatisticsJoint`.
using VoteClouds = std::vector<VoteCloud>;

} // namespace qel::skeletonization::skeletonizer
