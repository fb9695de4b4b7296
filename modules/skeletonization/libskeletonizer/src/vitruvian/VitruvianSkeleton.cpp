/*
 * Converts between the bone hierarchy and a flat pose vector that holds the root's scale and
 * position and one quaternion per bone. Only local transforms are exchanged, so the setter ends by
 * recomputing the global ones from the root down.
 */
#include "vitruvian/VitruvianSkeleton.h"

#include <opencv2/core.hpp>

namespace qel::skeletonization::skeletonizer {

void VitruvianSkeleton::setTransform(const double* pose, int n)
{
    if (n % 4 != 0 || n < 8)
        cv::error(cv::Error::StsAssert, "n % 4 == 0 && n >= 8", "setTransform",
                  "modules/skeletonization/libskeletonizer/include/vitruvian/VitruvianSkeleton",
                  100);
    CV_Assert(n <= pose_vector::sizeFor(bones.size()));

    root().localScale = pose[pose_vector::SCALE];
    root().localPosition = pose_vector::position(pose);
    // A vector shorter than the full pose is accepted: bones past its end keep the rotation they
    // had.
    for (size_t bone = 0; pose_vector::rotationIndex(bone) < n; ++bone)
        bones[bone].localRotation = pose_vector::rotation(pose, bone);
    root().updateSubtree();
}

Eigen::VectorXd VitruvianSkeleton::getTransform() const
{
    Eigen::VectorXd pose(pose_vector::sizeFor(bones.size()));
    pose[pose_vector::SCALE] = bones.front().localScale;
    pose.segment<3>(pose_vector::POSITION) = bones.front().localPosition;
    for (const Bone& bone : bones) {
        // The scalar part goes first, whereas Eigen's own coefficient order puts it last.
        pose.segment<4>(pose_vector::rotationIndex(bone.id)) << bone.localRotation.w(),
            bone.localRotation.vec();
    }
    return pose;
}

} // namespace qel::skeletonization::skeletonizer
