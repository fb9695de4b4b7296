/*
 * Derives joint orientations from joint positions. `find` stores the skeleton and calls the
 * virtual `computeOrientations`; the base version orients the two trunk joints, and the derived
 * ones call it first and then add head and limb segments. They differ in the direction a segment
 * must have to count as unrotated. Missing or coinciding joints yield the identity instead of an
 * undefined rotation.
 */
#include "orientation/OrientationFinders.h"

#include "kinematics/Points.h"
#include "kinematics/Rotations.h"

namespace qel::skeletonization::skeletonizer {
namespace {

using namespace utils::kinematics;

const cv::Point3f UP(0, 1, 0);

} // namespace

void BaseOrientationFinder::find(Skeleton* skeleton)
{
    // The helpers read positions and write orientations through this pointer, so it must be set
    // before they run.
    _skeleton = skeleton;
    computeOrientations();
}

void BaseOrientationFinder::computeOrientations()
{
    orientTrunkJoint(TORSO, NECK, SHOULDER_A, SHOULDER_B);
    // The torso joint lies above the hips, so only this order gives their plane a forward normal.
    orientTrunkJoint(WAIST, TORSO, HIP_B, HIP_A);
}

void BaseOrientationFinder::orientTrunkJoint(Joint joint, Joint above, Joint first, Joint second)
{
    // The plane of the trunk gives its turn about the vertical, the spine its lean. With z
    // reversed, the plane's turn has the sense of the spine's rotation: from the camera's frame to
    // the joint's.
    const Eigen::Vector3f turn =
        toEulerAngles(computeFrameOrientation(first, second, TORSO, {0, 0, -1}, {1, 1, -1}));
    const Eigen::Vector3f lean = toEulerAngles(computeSegmentOrientation(joint, above, UP));
    _skeleton->orientations[joint] =
        localToWorldMatrix(fromEulerAngles({lean.x(), turn.y(), lean.z()}));
}

void BaseOrientationFinder::orientSegments(const ReferencePose& reference)
{
    const struct {
        Joint start, end;
        cv::Point3f reference;
    } segments[] = {
        {NECK, HEAD, UP},
        {SHOULDER_A, ELBOW_A, reference.armA},
        {ELBOW_A, WRIST_A, reference.armA},
        {SHOULDER_B, ELBOW_B, reference.armB},
        {ELBOW_B, WRIST_B, reference.armB},
        {HIP_A, KNEE_A, reference.legs},
        {KNEE_A, ANKLE_A, reference.legs},
        {HIP_B, KNEE_B, reference.legs},
        {KNEE_B, ANKLE_B, reference.legs},
    };
    for (const auto& segment : segments) {
        // The result belongs to the segment's start joint, so the head, the wrists and the ankles
        // get none here.
        _skeleton->orientations[segment.start] = localToWorldMatrix(
            computeSegmentOrientation(segment.start, segment.end, segment.reference));
    }
}

Eigen::Quaternionf
BaseOrientationFinder::computeSegmentOrientation(Joint start, Joint end,
                                                 const cv::Point3f& reference) const
{
    if (!areApart(start, end))
        return Eigen::Quaternionf::Identity();
    return shortestArc(_skeleton->positions[end] - _skeleton->positions[start], reference);
}

Eigen::Quaternionf BaseOrientationFinder::computeFrameOrientation(Joint a, Joint b, Joint c,
                                                                  const cv::Point3f& reference,
                                                                  const cv::Vec3f& signs) const
{
    // Each pair must be apart, since two coinciding corners do not span a plane.
    if (!areApart(a, b) || !areApart(b, c) || !areApart(c, a))
        return Eigen::Quaternionf::Identity();
    const auto corner = [&](Joint joint) {
        return toVector(signs.mul(_skeleton->positions[joint]));
    };
    // Swapping two corners flips the normal, so the order in which the callers name the joints
    // decides which way is forward.
    const auto plane = Eigen::Hyperplane<float, 3>::Through(corner(a), corner(b), corner(c));
    return shortestArc(reference, toPoint(plane.normal()));
}

bool BaseOrientationFinder::areApart(Joint a, Joint b) const
{
    const Joints& joints = _skeleton->positions;
    return hasDepth(joints[a]) && hasDepth(joints[b]) && hasDirection(joints[a] - joints[b]);
}

void GlobalUpOrientationFinder::computeOrientations()
{
    BaseOrientationFinder::computeOrientations();
    // Measured against up, a leg that hangs straight down is half a turn away from its reference.
    orientSegments({UP, UP, UP});
}

void TPoseOrientationFinder::computeOrientations()
{
    BaseOrientationFinder::computeOrientations();
    // Arms stretched out along x and legs pointing down match their references, so a person in
    // that pose gets unrotated limbs.
    orientSegments({{1, 0, 0}, {-1, 0, 0}, -UP});
}

} // namespace qel::skeletonization::skeletonizer
