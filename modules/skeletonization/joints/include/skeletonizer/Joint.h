#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace qel::skeletonization::skeletonizer {

/// The index of a joint in every per-joint vector. Side A lies at the larger x for a user who faces
/// the camera, and OpenNI reports it as the right side.
enum Joint : int {
    NO_JOINT,
    HEAD,
    NECK,
    TORSO,
    WAIST,
    COLLAR_A,
    SHOULDER_A,
    ELBOW_A,
    WRIST_A,
    HAND_A,
    FINGERTIP_A,
    COLLAR_B,
    SHOULDER_B,
    ELBOW_B,
    WRIST_B,
    HAND_B,
    FINGERTIP_B,
    HIP_A,
    KNEE_A,
    ANKLE_A,
    FOOT_A,
    HIP_B,
    KNEE_B,
    ANKLE_B,
    FOOT_B,
    JOINT_COUNT
};

/// One point per `Joint`, in millimetres: x to the image's right, y up, z away from the camera.
/// A joint whose z is not above 0 was not found.
using Joints = std::vector<cv::Point3f>;

} // namespace qel::skeletonization::skeletonizer
