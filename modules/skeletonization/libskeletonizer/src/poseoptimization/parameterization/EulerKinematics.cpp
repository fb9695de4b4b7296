// The half of EulerSkeletonParameterization that runs at every evaluation of an energy: from the
// vector to the pose, and the derivatives of that map.

#include "poseoptimization/parameterization/EulerParameters.h"
#include "poseoptimization/parameterization/EulerSkeletonParameterization.h"

#include <algorithm>
#include <cmath>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

enum Axis : int { X, Y, Z };

// The axes of the first, second and third angle.
constexpr Axis AXES_OF_THREE_ANGLES[] = {Y, Z, X};
constexpr Axis AXES_OF_FEWER_ANGLES[] = {Z, Y, X};

/// The bone whose length scale `bone` shares: its twin on side A, or else itself.
constexpr size_t mirrorBone(size_t bone)
{
    if (bone >= CLAVICLE_B && bone <= PALM_B)
        return bone - CLAVICLE_B + CLAVICLE_A;
    if (bone >= PELVIS_B && bone <= LEG_END_B)
        return bone - PELVIS_B + PELVIS_A;
    return bone;
}

/// Multiplies `rotation` from the right by a turn about one coordinate axis.
void turn(Eigen::Matrix3d& rotation, Axis axis, double radians)
{
    const double sine = std::sin(radians);
    const double cosine = std::cos(radians);
    const Eigen::Vector3d u = rotation.col((axis + 1) % 3);
    const Eigen::Vector3d v = rotation.col((axis + 2) % 3);
    rotation.col((axis + 1) % 3) = cosine * u + sine * v;
    rotation.col((axis + 2) % 3) = cosine * v - sine * u;
}

/// A turn about the line through `centre`: p moves by axis x (p - centre).
Derivative turnAbout(const Eigen::Vector3d& axis, const Eigen::Vector3d& centre)
{
    Derivative derivative;
    derivative.col(X) << 0, axis.z(), -axis.y();
    derivative.col(Y) << -axis.z(), 0, axis.x();
    derivative.col(Z) << axis.y(), -axis.x(), 0;
    derivative.col(3) = centre.cross(axis);
    return derivative;
}

/// Every point moves by `velocity`.
Derivative shiftBy(const Eigen::Vector3d& velocity)
{
    Derivative derivative = Derivative::Zero();
    derivative.col(3) = velocity;
    return derivative;
}

} // namespace

ParameterType EulerSkeletonParameterization::activeType(int activeIndex) const
{
    return EULER_PARAMETERS[_activeToFull[activeIndex]].type;
}

// From the vector to the pose.

void EulerSkeletonParameterization::apply(const double* x, Skeleton& skeleton)
{
    applyToRoot(x, *skeleton.getBone(ROOT));
    for (const size_t bone : _activeBones)
        applyToBone(x, *skeleton.getBone(bone));
    skeleton.updateTransforms();
}

void EulerSkeletonParameterization::applyToRoot(const double* x, Bone& root) const
{
    // Axis by axis, because a flat torso cloud fixes one and leaves the others free.
    Eigen::Vector3d offset = root.getOffset();
    for (int index = 0; index < _activeRanges[ROOT].front().end; ++index) {
        if (const ParameterType type = activeType(index); isTranslation(type))
            offset[type] = x[index] * MM_PER_TRANSLATION_UNIT;
        else
            root.setScale(x[index]);
    }
    root.setOffset(offset);
}

void EulerSkeletonParameterization::applyToBone(const double* x, Bone& bone)
{
    auto [index, end] = _activeRanges[bone.getId()].front();
    if (activeType(index) == LENGTH_SCALE) {
        bone.setScale(x[findActive(mirrorBone(bone.getId()), LENGTH_SCALE).value_or(index)]);
        ++index;
    }

    const Axis* axes = end - index == 3 ? AXES_OF_THREE_ANGLES : AXES_OF_FEWER_ANGLES;
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
    for (; index < end; ++index) {
        const Axis axis = axes[activeType(index) - FIRST_ANGLE];
        _axes[index] = -rotation.col(axis);
        turn(rotation, axis, -x[index]);
    }
    bone.setLocalRotation(rotation);
}

void EulerSkeletonParameterization::applyCorrected(double* x, Skeleton& skeleton)
{
    apply(x, skeleton);
    for (const auto& [forearm, wrongWay] : {std::pair{FOREARM_A, 1}, std::pair{FOREARM_B, -1}}) {
        const std::optional<int> elbow = findActive(forearm, SECOND_ANGLE);
        if (elbow && x[*elbow] * wrongWay > 0)
            rollUpperArm(x, *skeleton.getBone(forearm)->getParent());
    }
}

/// A straight arm looks the same at any roll, so the solver may have left it with its elbow facing
/// the way it cannot bend.
void EulerSkeletonParameterization::rollUpperArm(double* x, Bone& upperArm) const
{
    const Eigen::Matrix3d rotation = nearestRotation(upperArm.getLocalTransform().linear());
    if (rotation(Z, Z) >= 0)
        return;
    upperArm.setLocalRotation(rotationAbout(rotation.col(X), -CV_PI) * rotation);
    if (const std::optional<int> roll = findActive(upperArm.getId(), THIRD_ANGLE))
        x[*roll] -= CV_PI;
}

// Derivatives.

bool EulerSkeletonParameterization::setParameters(const double* x, unsigned)
{
    if (_applied)
        return false;
    remember(x);
    apply(x, *_skeleton);

    computeRootDerivatives();
    for (const size_t bone : _activeBones)
        computeBoneDerivatives(*_skeleton->getBone(bone));

    for (const Bone* bone : _skeleton->getInnerBones())
        computeJointJacobian(bone->getTip());
    for (const size_t bone : _activeScaleBones) {
        const int index = _activeRanges[bone].front().first;
        for (const Bone* child : _skeleton->getBone(bone)->getChildren())
            setSubtreeJacobian(index, *child, _derivatives[index].col(3));
    }
    return true;
}

void EulerSkeletonParameterization::computeRootDerivatives()
{
    for (int index = 0; index < _activeRanges[ROOT].front().end; ++index) {
        if (const ParameterType type = activeType(index); isTranslation(type))
            _derivatives[index] = shiftBy(MM_PER_TRANSLATION_UNIT * Eigen::Vector3d::Unit(type));
        else
            _derivatives[index] =
                _skeleton->getBone(ROOT)->computeInverseGlobalTransform().affine();
    }
}

void EulerSkeletonParameterization::computeBoneDerivatives(const Bone& bone)
{
    const IndexRange own = _activeRanges[bone.getId()].front();
    for (int index = own.first; index < own.end; ++index) {
        if (activeType(index) == LENGTH_SCALE) {
            const Eigen::Vector3d& reach = bone.getTip().getReferenceOffset();
            _derivatives[index] = shiftBy(bone.getGlobalTransform().linear() * reach);
        } else {
            const auto toCamera = bone.getParent()->getGlobalTransform().linear();
            _derivatives[index] = turnAbout(toCamera * _axes[index], bone.getPosition());
        }
    }
}

void EulerSkeletonParameterization::computeJointJacobian(const Bone& joint)
{
    const Eigen::Vector4d position = joint.getGlobalTransform().matrix().col(3);
    JointJacobian& jacobian = _jointJacobians[joint.getId()];
    // A bone's own parameters move what hangs from it, but not the joint at which it starts.
    for (const IndexRange range : _activeRanges[joint.getParent()->getId()]) {
        for (int index = range.first; index < range.end; ++index)
            jacobian.col(index).noalias() = _derivatives[index] * position;
    }
}

void EulerSkeletonParameterization::setSubtreeJacobian(int activeIndex, const Bone& bone,
                                                       const Eigen::Vector3d& velocity)
{
    _jointJacobians[bone.getId()].col(activeIndex) = velocity;
    for (const Bone* child : bone.getChildren())
        setSubtreeJacobian(activeIndex, *child, velocity);
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
