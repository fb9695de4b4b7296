/*
 * Computes bone transforms from local position, rotation and scale, each global one building on
 * the parent's. The parent must therefore be up to date first, which updateSubtree ensures by
 * updating a bone before its children.
 */
#include "vitruvian/Bone.h"

namespace qel::skeletonization::skeletonizer {

void Bone::updateTransform()
{
    localTransform = boneTransform(localPosition, localRotation, localScale);
    globalTransform = parent ? parent->globalTransform * localTransform : localTransform;
    skinningTransform = globalTransform * inverseBindTransform;
    globalPosition = globalTransform.translation();
    globalRotation = globalTransform.rotation();
}

void Bone::updateSubtree()
{
    updateTransform();
    for (Bone* child : children)
        child->updateSubtree();
}

Eigen::Affine3d boneTransform(const Eigen::Vector3d& position, const Eigen::Quaterniond& rotation,
                              double scale)
{
    Eigen::Affine3d transform = Eigen::Affine3d::Identity();
    // Normalising keeps a quaternion of another length from scaling the bone.
    transform.linear() = scale * rotation.normalized().toRotationMatrix();
    transform.translation() = position;
    return transform;
}

} // namespace qel::skeletonization::skeletonizer
