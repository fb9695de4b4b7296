#pragma once

#include "kinematics/FABRIKBone.h"
#include "skeletonizer/Skeleton.h"

#include <vector>

/// What the FABRIK filter knows of the human body beyond its chains.
namespace qel::skeletonization::skeletonizer::corrections {

using Bones = std::vector<utils::kinematics::FABRIKBone>;
using Points = std::vector<cv::Point3f>; ///< Measured positions by bone.

/// The knees and ankles that were measured inside the trunk of a user `height` millimetres tall.
std::vector<int> findLegsInTorso(const Points& measured, int height);
/// Mirrors a hip that was measured above the waist to below it.
void correctHips(Points& measured);

/// Lays the spine out at its lengths, in the measured directions, starting from the neck.
void placeSpine(const Points& measured, Bones& bones);
void orientTorso(Bones& bones);
/// Lifts a neck or head that hangs below its base, at the cost of its confidence.
void correctHead(Bones& bones, Skeleton& record);
/// Follows a thigh only while it swings slowly.
void orientLegs(Bones& bones);
/// Puts both collars on the collar point, or where they were measured if that has no depth.
void placeCollars(const Points& measured, Bones& bones);
/// Puts each hand a little beyond its wrist, in line with the forearm.
void alignPalms(Bones& bones);
void orientArms(Bones& bones);
/// Takes the confidence from an ankle that may well be a hand.
void checkAnklesNearWrists(const Bones& bones, Skeleton& record);

} // namespace qel::skeletonization::skeletonizer::corrections
