#pragma once

#include "scene/Figure.h"

#include <array>

namespace qel::sample {

using scene::Bone;
using scene::Joint;

/// As many as data/colors.xml lists. Class 0 is not used, class u + 1 is the patch around
/// `TARGETS[u]`, and the others fill the gaps between the patches.
constexpr int CLASS_COUNT = 32;

/// A joint that pixels vote for.
struct Target {
    Joint joint;
    std::array<Bone, 2> bones; ///< Those that touch it.
    float patchRadius;         ///< Millimetres; 0 for a joint without a class.
    /// Millimetres within which a pixel votes for the joint. The tracker starts its search at the
    /// plain mean of the votes and counts them for its confidence, so distant guesses do harm
    /// whatever their weight.
    float voteReach;
};

/// In the order of the skeletonizers' vote clouds.
constexpr std::array<Target, 19> TARGETS{{
    {Joint::HEAD, {Bone::HEAD, Bone::HEAD}, 130, 300},
    {Joint::NECK, {Bone::NECK, Bone::HEAD}, 95, 300},
    {Joint::TORSO, {Bone::ABDOMEN, Bone::CHEST}, 190, 450},
    {Joint::WAIST, {Bone::PELVIS, Bone::ABDOMEN}, 140, 450},
    {Joint::SHOULDER_A, {Bone::CLAVICLE_A, Bone::UPPER_ARM_A}, 100, 250},
    {Joint::ELBOW_A, {Bone::UPPER_ARM_A, Bone::FOREARM_A}, 100, 300},
    {Joint::WRIST_A, {Bone::FOREARM_A, Bone::HAND_A}, 100, 300},
    {Joint::SHOULDER_B, {Bone::CLAVICLE_B, Bone::UPPER_ARM_B}, 100, 250},
    {Joint::ELBOW_B, {Bone::UPPER_ARM_B, Bone::FOREARM_B}, 100, 300},
    {Joint::WRIST_B, {Bone::FOREARM_B, Bone::HAND_B}, 100, 300},
    {Joint::HIP_A, {Bone::PELVIS, Bone::THIGH_A}, 140, 400},
    {Joint::KNEE_A, {Bone::THIGH_A, Bone::SHIN_A}, 150, 350},
    {Joint::ANKLE_A, {Bone::SHIN_A, Bone::FOOT_A}, 110, 300},
    {Joint::HIP_B, {Bone::PELVIS, Bone::THIGH_B}, 140, 400},
    {Joint::KNEE_B, {Bone::THIGH_B, Bone::SHIN_B}, 150, 350},
    {Joint::ANKLE_B, {Bone::SHIN_B, Bone::FOOT_B}, 110, 300},
    {Joint::HAND_A, {Bone::HAND_A, Bone::HAND_A}, 100, 350},
    {Joint::HAND_B, {Bone::HAND_B, Bone::HAND_B}, 100, 350},
    {Joint::COLLAR_A, {Bone::CHEST, Bone::NECK}, 0, 450},
}};

/// The class of a surface point on `bone`; `Bone::NONE` stands for background inside the mask.
uint8_t classOf(const cv::Point3f& point, Bone bone, const scene::Joints& joints);

/// Whether pixels on `bone` have a say about `joint`. Only an arm's own pixels vote for its elbow,
/// wrist and hand: the trunk would vote for a hanging arm wherever the arm really is.
bool mayVote(Bone bone, Joint joint);

/// How densely `bone` is sampled for training, relative to the trunk.
float samplingDensity(Bone bone);

} // namespace qel::sample
