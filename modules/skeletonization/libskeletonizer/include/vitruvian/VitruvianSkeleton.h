#pragma once

#include "vitruvian/Bone.h"

namespace qel::skeletonization::skeletonizer {

/// A pose of the model is one vector: the body's scale, the root's position, and then each bone's
/// local rotation as a quaternion (w, x, y, z) of any length.
namespace pose_vector {

constexpr int SCALE = 0;
constexpr int POSITION = 1;

constexpr int rotationIndex(size_t bone)
{
    return 4 + 4 * static_cast<int>(bone);
}

constexpr int sizeFor(size_t boneCount)
{
    return rotationIndex(boneCount);
}

inline Eigen::Vector3d position(const double* pose)
{
    return Eigen::Vector3d(pose + POSITION);
}

inline Eigen::Quaterniond rotation(const double* pose, size_t bone)
{
    const double* q = pose + rotationIndex(bone);
    return {q[0], q[1], q[2], q[3]};
}

} // namespace pose_vector

/// The articulated part of the Vitruvian model.
struct VitruvianSkeleton {
    VitruvianSkeleton() = default;
    VitruvianSkeleton(const VitruvianSkeleton&) = delete;
    VitruvianSkeleton& operator=(const VitruvianSkeleton&) = delete;

    /// Poses the model by the first `n` entries of a pose vector; later bones keep their rotations.
    /// Throws `cv::Exception` unless these end with the rotation of one of the bones.
    void setTransform(const double* pose, int n);
    /// The present pose.
    Eigen::VectorXd getTransform() const;

    Bone& root() { return bones.front(); }

    /// By id, every parent before its children. The bones point at each other: never resize this.
    std::vector<Bone> bones;
};

} // namespace qel::skeletonization::skeletonizer
