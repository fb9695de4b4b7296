/*
 * Keeps the transforms of one bone in step with its rotation, length and scale. A length takes
 * effect as the offset of the children, and a scale either as a transform at the root or as a
 * length elsewhere. These setters change only local values: the global transforms follow when
 * updateTransforms walks down from a bone, and storeRest then records the result as the rest pose.
 */
#include "poseoptimization/model/Bone.h"

#include <Eigen/SVD>

namespace qel::skeletonization::skeletonizer::poseoptimization {

Eigen::Matrix3d nearestRotation(const Eigen::Matrix3d& matrix)
{
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(matrix, Eigen::ComputeFullU | Eigen::ComputeFullV);
    if (svd.info() != Eigen::Success)
        return Eigen::Matrix3d::Identity();

    // Dividing by the determinant, 1 or -1, turns a reflection into a rotation.
    Eigen::Matrix3d u = svd.matrixU();
    u.col(0) /= (u * svd.matrixV().transpose()).determinant();
    return u * svd.matrixV().transpose();
}

void Bone::init()
{
    // Cleared first, so that setScale below takes the branch of the root and resets
    // `_scaleTransform` as well.
    _parent = nullptr;
    _localTransform = _globalTransform = _inverseGlobalTransform = Eigen::Affine3d::Identity();
    setScale(1);
    setLength(1);
    _cloudVariance = 1;
    _cloudOutlierWeight = 1e-12;
    storeRest();
}

void Bone::setLength(double length)
{
    _length = length;
    // Children start at the tip of this bone, in its own frame, so a bone without children only
    // remembers its length.
    for (Bone* child : _children)
        child->setOffset(_direction * length);
}

void Bone::setScale(double scale)
{
    _scale = scale;
    if (!_parent)
        _scaleTransform = Eigen::Scaling(scale);
    else if (!_children.empty())
        setLength(scale * getTip().getReferenceOffset().norm());
}

// Unlike setScale(1), this leaves the length of a bone below the root as it is.
void Bone::resetScale()
{
    _scale = 1;
    if (!_parent)
        _scaleTransform.setIdentity();
}

cv::Matx33f Bone::getOrientation() const
{
    const Eigen::Matrix<float, 3, 3, Eigen::RowMajor> rows =
        nearestRotation(_globalTransform.linear()).cast<float>();
    return cv::Matx33f(rows.data());
}

void Bone::updateTransform()
{
    // As whole 4 x 4 matrices, which vectorise where 3 x 3 blocks do not.
    const Eigen::Affine3d& outer = _parent ? _parent->_globalTransform : _localTransform;
    const Eigen::Affine3d& inner = _parent ? _localTransform : _scaleTransform;
    _globalTransform.matrix().noalias() = outer.matrix() * inner.matrix();
}

// The bone comes before its children, because each child multiplies its local transform onto the
// global one of its parent.
void Bone::updateTransforms()
{
    updateTransform();
    for (Bone* child : _children)
        child->updateTransforms();
}

const Eigen::Affine3d& Bone::computeInverseGlobalTransform()
{
    _inverseGlobalTransform = _globalTransform.inverse(Eigen::Isometry);
    return _inverseGlobalTransform;
}

void Bone::storeRest()
{
    _restRotation = nearestRotation(_localTransform.linear());
    _restOffset = _referenceOffset = getOffset();
    // `_globalTransform` must be up to date and free of scale here, since the Isometry mode takes
    // the transpose of the linear part for its inverse.
    _inverseRestTransform = _globalTransform.inverse(Eigen::Isometry);
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
