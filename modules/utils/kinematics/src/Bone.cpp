/*
 * Keeps a tree of joints consistent: each bone stores a rotation and translation against its
 * parent, and its global pose is derived from them. A setter changes the local values and then
 * calls `updateSubtree`, which recomputes global poses from that bone downwards, so the ancestors'
 * poses must already be current. Setters that take global values convert them through the parent
 * first. `pointTo` and `reachTo` build on these setters, and so pass through the rotation limits
 * in `limited`.
 */
#include "kinematics/Bone.h"

#include "kinematics/Points.h"

namespace qel::utils::kinematics {
namespace {

constexpr auto PI = static_cast<float>(CV_PI);

/// How far the Euler angles of `rotation` lie from `rest`, each in [-pi, pi]. Every rotation has
/// two triples, and the one nearer to `rest` counts.
Eigen::Vector3f offsetsFromRest(const Eigen::Quaternionf& rotation, const Eigen::Vector3f& rest)
{
    const auto offsets = [&](const Eigen::Vector3f& angles) -> Eigen::Vector3f {
        // The remainder wraps a difference to the short way round: 350 degrees becomes -10.
        return (angles - rest).unaryExpr([](float angle) { return std::remainder(angle, 2 * PI); });
    };
    const Eigen::Vector3f angles = toEulerAngles(rotation);
    const Eigen::Vector3f direct = offsets(angles);
    // The second triple of the same rotation. In degrees, with rest (0, 80, 0) and a turn to (0,
    // 100, 0), `toEulerAngles` gives (180, 80, 180), which seems 180 off on two axes; flipped it
    // is (360, 100, 360), so the offset is (0, 20, 0) and the limits see the real turn.
    const Eigen::Vector3f flipped = offsets({angles.x() + PI, PI - angles.y(), angles.z() + PI});
    return direct.squaredNorm() <= flipped.squaredNorm() ? direct : flipped;
}

} // namespace

void Bone::setTranslation(const cv::Point3f& translation)
{
    _translation = translation;
    updateSubtree();
}

void Bone::setGlobalPosition(const cv::Point3f& position)
{
    setTranslation(_parent ? _parent->worldToLocal(position) : position);
}

void Bone::setChildrenLength(float length)
{
    for (Bone* child : _children)
        child->setTranslation(0, length, 0);
}

// Normalizing comes after limiting so that it also covers a rotation that `limited` hands back
// unchanged.
void Bone::setRotation(const Eigen::Quaternionf& rotation)
{
    _rotation = limited(rotation).normalized();
    updateSubtree();
}

Eigen::Quaternionf Bone::limited(const Eigen::Quaternionf& rotation) const
{
    if (std::none_of(_limits.begin(), _limits.end(), std::mem_fn(&Limit::enabled)))
        return rotation;
    Eigen::Vector3f offsets = offsetsFromRest(rotation, _restEulerAngles);
    // Bounds are relative to the rest pose: with rest at 10 degrees and a maximum of 30, a
    // rotation to 50 has offset 40, is cut to 30 and ends at 40. Axes without a limit keep their
    // offset.
    for (int axis = 0; axis < 3; ++axis) {
        if (const Limit& limit = _limits[axis]; limit.enabled)
            offsets[axis] = std::min(std::max(offsets[axis], limit.min), limit.max);
    }
    return fromEulerAngles(_restEulerAngles + offsets);
}

void Bone::setGlobalRotation(const Eigen::Quaternionf& rotation)
{
    setRotation(_parent ? _parent->worldToLocal(rotation) : rotation);
}

// Turns the bone from where it is, without going through `limited`.
void Bone::rotate(const Eigen::Quaternionf& turn, Space space)
{
    const Eigen::Quaternionf unitTurn = turn.normalized();
    switch (space) {
    case Space::PARENT:
        _rotation = unitTurn * _rotation;
        break;
    case Space::LOCAL:
        _rotation *= unitTurn;
        break;
    case Space::WORLD:
        // With G the global rotation and T the turn, this appends G⁻¹TG to the local rotation,
        // which makes the new global rotation TG. It needs a G that is up to date.
        _rotation *= worldToLocal(unitTurn) * _globalRotation;
        break;
    }
    updateSubtree();
}

void Bone::setRestRotation(const Eigen::Quaternionf& rotation)
{
    _restRotation = rotation;
    _restEulerAngles = toEulerAngles(rotation);
}

void Bone::setInverseRestRotation(const Eigen::Quaternionf& rotation)
{
    _inverseRestRotation = rotation;
    // The direction that the inverse rest rotation takes onto the bone's own y axis; `pointTo`
    // starts from it.
    _restDirection = rotated(rotation.inverse(), {0, 1, 0});
}

// Aims the bone's y axis at the target. The arc starts from the rest direction and not from the
// present one, so repeated calls gather no twist. Limits may stop the bone short of the target.
void Bone::pointTo(const cv::Point3f& target)
{
    if (const cv::Point3f direction = target - _globalPosition; hasDirection(direction))
        setGlobalRotation(shortestArc(_restDirection, direction) * _inverseRestRotation.inverse());
}

void Bone::reachTo(const cv::Point3f& target, const cv::Point3f&)
{
    if (!_parent || !_parent->_parent)
        return;
    Bone& middle = *_parent;
    Bone& base = *middle._parent;
    const float reach = distance(base._globalPosition, middle._globalPosition) +
                        distance(middle._globalPosition, _globalPosition);
    if (reach < distance(base._globalPosition, target)) {
        // The base goes first: turning it moves the middle joint, and the middle bone must aim
        // from its new position.
        base.pointTo(target);
        middle.pointTo(target);
    }
}

cv::Point3f Bone::worldToLocal(const cv::Point3f& point) const
{
    return rotated(_globalRotation.inverse(), point - _globalPosition);
}

cv::Point3f Bone::localToWorld(const cv::Point3f& point) const
{
    return rotated(_globalRotation, point) + _globalPosition;
}

Eigen::Quaternionf Bone::worldToLocal(const Eigen::Quaternionf& rotation) const
{
    return _globalRotation.inverse() * rotation;
}

Eigen::Quaternionf Bone::localToWorld(const Eigen::Quaternionf& rotation) const
{
    return _globalRotation * rotation;
}

void Bone::update()
{
    // The scale acts along the parent's axes, before the parent's rotation is applied.
    const cv::Point3f offset = cv::Vec3f(_scale).mul(_translation);
    _globalPosition = _parent ? _parent->localToWorld(offset) : offset;
    _globalRotation = _parent ? _parent->localToWorld(_rotation) : _rotation;
}

void Bone::updateSubtree()
{
    update();
    for (Bone* child : _children)
        child->updateSubtree();
}

} // namespace qel::utils::kinematics
