/*
 * Moves and orients single joints of a linked skeleton. `orientation` takes world vectors into the
 * bone's frame, so `toWorld` uses its conjugate and both orienting methods build arcs that start
 * at the world vector. Positions are changed either for a whole subtree by one shift, or for
 * direct children by restoring the bone's length.
 */
#include "kinematics/FABRIKBone.h"

#include "kinematics/Points.h"

namespace qel::utils::kinematics {

// Copies the state but not the links, so bones can be copied between skeletons without pointing
// into the wrong one.
FABRIKBone& FABRIKBone::operator=(const FABRIKBone& other)
{
    FABRIKBoneState::operator=(other);
    return *this;
}

void FABRIKBone::reset()
{
    *this = FABRIKBone();
    // The assignment above leaves the links alone, so they are cleared by hand.
    children.clear();
    parent = nullptr;
}

cv::Point3f FABRIKBone::toWorld(const cv::Point3f& local) const
{
    return rotated(orientation.conjugate(), local);
}

void FABRIKBone::placeChildren()
{
    // A lost joint lies at the camera, and would draw a well-measured child there.
    if (!hasDepth(position))
        return;
    for (FABRIKBone* child : children) {
        if (hasDepth(child->position))
            child->position = placeAtDistance(position, child->position, length);
    }
}

void FABRIKBone::translateTo(cv::Point3f target)
{
    const cv::Point3f shift = target - position;
    position = target;
    for (FABRIKBone* child : children)
        child->translateTo(child->position + shift);
}

void FABRIKBone::orientAlong(const cv::Point3f& vector)
{
    if (hasDirection(vector))
        orientation = shortestArc(vector, direction);
}

void FABRIKBone::alignAxis(const cv::Point3f& vector, float value)
{
    align(axisRotate, vector, value);
}

void FABRIKBone::alignBasisAxis(const cv::Point3f& vector, float value, Axis axis)
{
    align(toPoint(Eigen::Vector3f::Unit(axis)), vector, value);
}

void FABRIKBone::align(const cv::Point3f& localAxis, const cv::Point3f& vector, float value)
{
    // The arc takes `vector` to where the local axis now points, so the new orientation maps
    // `vector` onto that axis. At or below the threshold the last orientation saved here returns,
    // replacing whatever was set since.
    if (value > angleThreshold)
        savedOrientation = (orientation * shortestArc(vector, toWorld(localAxis))).normalized();
    orientation = savedOrientation;
}

} // namespace qel::utils::kinematics
