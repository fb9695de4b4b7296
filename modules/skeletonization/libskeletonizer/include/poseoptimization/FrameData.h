#pragma once

#include "normalization/DepthMapNormalizer.h"
#include "poseoptimization/model/BoneId.h"
#include "voting/StatisticsJoint.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The joint at which each bone starts, by `BoneId`.
inline constexpr std::array<StatisticsJoint, MODEL_BONE_COUNT> JOINT_OF_BONE = {
    STAT_TORSO,                                                            // Root.
    STAT_COLLAR, STAT_SHOULDER_A, STAT_ELBOW_A, STAT_WRIST_A, STAT_HAND_A, // Arm A.
    STAT_COLLAR, STAT_SHOULDER_B, STAT_ELBOW_B, STAT_WRIST_B, STAT_HAND_B, // Arm B.
    STAT_TORSO,  STAT_COLLAR,     STAT_NECK,    STAT_HEAD,                 // Up the spine.
    STAT_TORSO,                                                            // Down the spine.
    STAT_WAIST,  STAT_HIP_A,      STAT_KNEE_A,  STAT_ANKLE_A,              // Leg A.
    STAT_WAIST,  STAT_HIP_B,      STAT_KNEE_B,  STAT_ANKLE_B,              // Leg B.
};

/// One frame's votes, as the model's bones ask for them.
struct JointClouds {
    /// `clouds` is borrowed and must outlive the frame's fit.
    explicit JointClouds(const VoteClouds* clouds) : clouds(clouds) {}

    /// The votes for the joint at which a bone starts; none if it has no joint or that no cloud.
    const VoteCloud& ofBone(size_t bone) const
    {
        if (bone >= JOINT_OF_BONE.size())
            return emptyCloud;
        const size_t joint = JOINT_OF_BONE[bone];
        return joint < clouds->size() ? (*clouds)[joint] : emptyCloud;
    }

    const VoteClouds* clouds;
    const VoteCloud emptyCloud;
};

/// What one frame has measured of one user. Only `jointClouds` is required: without the rest, the
/// terms that look at the surface find none. The images share the skeletonizer's pixels.
struct FrameData {
    std::shared_ptr<JointClouds> jointClouds;
    int32_t frameCounter = 0;

    cv::Mat depth;    ///< The whole frame; CV_16U in millimetres, 0 where nothing was measured.
    cv::Mat userMask; ///< `maskValue` on the user.
    uint8_t maskValue = 255;

    cv::Mat normalizedDepth; ///< CV_16U.
    cv::Mat normalizedMask;  ///< CV_8U, of the same size.
    /// Borrowed. The way from the two normalised images back into the camera's frame.
    const utils::normalization::DepthMapNormalizer* normalizer = nullptr;
    const utils::ni::CoordConverter* coordConverter = nullptr;

    /// A sparse grid over the user's surface, in millimetres. Filled by the terms that need it.
    std::vector<cv::Point3f> userPoints;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
