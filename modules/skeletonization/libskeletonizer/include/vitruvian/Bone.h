#pragma once

#include <Eigen/Geometry>

#include <vector>

namespace qel::skeletonization::skeletonizer {

/// A bone of the Vitruvian model. Lengths are millimetres in the model frame, which is the camera's
/// with z negated: x right, y up, z towards the camera.
struct Bone {
    /// Recomputes the derived fields. The parent's must be current.
    void updateTransform();
    /// The same for this bone and everything that hangs on it.
    void updateSubtree();

    int id = -1;
    Bone* parent = nullptr; ///< Null for the root. Links point into the same skeleton.
    std::vector<Bone*> children;

    /// Undoes the bone's global rotation in the bind pose.
    Eigen::Affine3d inverseBindTransform = Eigen::Affine3d::Identity();

    // The pose, in the parent's frame.
    Eigen::Vector3d localPosition = Eigen::Vector3d::Zero();
    Eigen::Quaterniond localRotation = Eigen::Quaterniond::Identity(); ///< Of any length.
    double localScale = 1;

    // Derived from it.
    Eigen::Affine3d localTransform = Eigen::Affine3d::Identity();
    Eigen::Affine3d globalTransform = Eigen::Affine3d::Identity();
    Eigen::Vector3d globalPosition = Eigen::Vector3d::Zero();
    Eigen::Quaterniond globalRotation = Eigen::Quaterniond::Identity();
    /// Takes a vertex's bind-pose offset from the bone's origin to where the vertex is now.
    Eigen::Affine3d skinningTransform = Eigen::Affine3d::Identity();
};

/// Scales, then rotates, then moves. `rotation` may have any length.
Eigen::Affine3d boneTransform(const Eigen::Vector3d& position, const Eigen::Quaterniond& rotation,
                              double scale);

} // namespace qel::skeletonization::skeletonizer
