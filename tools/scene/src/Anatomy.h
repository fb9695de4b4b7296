#pragma once

#include "scene/Person.h"

namespace qel::scene {

// The average adult's frame, in millimetres. Heights are measured from the hips, along the spine.
constexpr float WAIST_HEIGHT = 80;
constexpr float TORSO_HEIGHT = 260;
constexpr float SHOULDER_HEIGHT = 475;
constexpr float NECK_HEIGHT = 580;
constexpr float HEAD_HEIGHT = 705;
constexpr float HEAD_FORWARD = 20;
constexpr float HIP_OUT = 90;
constexpr float SHOULDER_OUT = 172;
constexpr float UPPER_ARM_LENGTH = 285;
constexpr float FOREARM_LENGTH = 250;
constexpr float WRIST_TO_HAND = 80;
constexpr float WRIST_TO_FINGERTIP = 165;
constexpr float WRIST_TO_KNUCKLES = 100;
constexpr float THIGH_LENGTH = 415;
constexpr float SHIN_LENGTH = 400;
constexpr float ANKLE_HEIGHT = 75; ///< Above the sole.
constexpr float HEEL_BACK = 60;    ///< From the ankle.
constexpr float TOES_FORWARD = 190;

/// The arm whose hand joint lies on `target`, or nearest to it. `target` is given as for side A, in
/// the chest's axes, from the middle of the resting shoulders. `elbowOut` turns the arm about the
/// line to it: reaching straight ahead, the elbow points down at 0 degrees and outwards at 90.
Arm armReaching(const Shape& shape, const cv::Point3f& target, float elbowOut);

} // namespace qel::scene
