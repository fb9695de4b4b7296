#pragma once

#include "scene/Camera.h"
#include "scene/Person.h"
#include "skeletonizer/Joint.h"

namespace qel::scene {

using skeletonization::skeletonizer::Joint;
using skeletonization::skeletonizer::Joints;

/// The counterpart on `side` of a joint of side A.
constexpr Joint onSide(Side side, Joint jointOfA)
{
    const int aToB =
        jointOfA < Joint::HIP_A ? Joint::COLLAR_B - Joint::COLLAR_A : Joint::HIP_B - Joint::HIP_A;
    return static_cast<Joint>(jointOfA + side * aToB);
}

/// Where a person's joints and bones truly are.
struct Figure {
    /// By `Joint`. They lie inside the body, and both collars midway between the shoulders.
    Joints joints = Joints(Joint::JOINT_COUNT);
    std::array<BoneFrame, BONE_COUNT> bones;

    const BoneFrame& bone(Bone which) const { return bones[static_cast<size_t>(which)]; }
    BoneFrame& bone(Bone which) { return bones[static_cast<size_t>(which)]; }
};

/// In the room's frame.
Figure figureOf(const Person& person);
/// In the camera's frame, without rendering anything.
Figure figureOf(const Person& person, const Camera& camera);

} // namespace qel::scene
