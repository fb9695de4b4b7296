/*
 * Replaces the weakly measured part of each arm and leg with a plausible pose. The optional hand
 * check goes first and takes the confidence from an arm that seems to be mixed up with the other.
 * Each limb is then walked from its root to the first joint below the threshold, and from there on
 * it is hung downwards at its bone lengths. An arm along the camera's axis is spared this and gets
 * a fixed confidence instead. The steps communicate through the confidences in the skeleton, so
 * their order matters.
 */
#include "filters/ConfidenceFilter.h"

#include "kinematics/Points.h"
#include "kinematics/Rotations.h"

namespace qel::skeletonization::skeletonizer {
namespace {

using namespace utils::kinematics;

/// A run of consecutive joints.
struct Limb {
    // The joints from root to end must have consecutive values, because the code steps through
    // them by adding one.
    Joint root;
    Joint end;
    float side; ///< The sign of x along the outstretched arm; 0 for a leg.

    bool isArm() const { return side != 0; }
    int elbow() const { return root + 1; }
    int wrist() const { return root + 2; }
    // The direction of the limb's bones in the rest pose: sideways for an arm, straight down for a
    // leg. Orientations are expressed relative to it.
    cv::Point3f restDirection() const { return {side, isArm() ? 0.0f : -1.0f, 0}; }
};

constexpr Limb ARM_A{SHOULDER_A, HAND_A, 1};
constexpr Limb ARM_B{SHOULDER_B, HAND_B, -1};
constexpr Limb LEG_A{HIP_A, ANKLE_A, 0};
constexpr Limb LEG_B{HIP_B, ANKLE_B, 0};

cv::Point2f fromAbove(const cv::Point3f& vector)
{
    return {vector.x, vector.z};
}

bool isHalfTurned(const Joints& joints)
{
    constexpr double LEAST_DEGREES = 20;
    constexpr double MOST_DEGREES = 60;
    const cv::Point2f across = fromAbove(joints[SHOULDER_A] - joints[SHOULDER_B]);
    // The angle between the shoulder line and the x axis, seen from above. Shoulders 300 apart in
    // x and 150 in z give about 27 degrees, which counts as half turned. The small term keeps the
    // division valid when the shoulders coincide.
    const double degrees = acosDegrees(across.x / (cv::norm(across) + NEGLIGIBLE_LENGTH));
    return degrees > LEAST_DEGREES && degrees < MOST_DEGREES;
}

/// Whether the other elbow has come over to the side of `arm`, whose own is drawn in or raised.
bool isSuspect(const Joints& joints, const Limb& arm, const Limb& other)
{
    const cv::Point3f& shoulder = joints[arm.root];
    const cv::Point3f& elbow = joints[arm.elbow()];
    const bool otherHasCrossed = arm.side * (joints[other.elbow()].x - joints[NECK].x) > 0;
    // Multiplying by the side lets one comparison serve both arms. With the shoulder 150 from the
    // neck, an elbow less than 75 further out than the shoulder is drawn in.
    const bool drawnIn = arm.side * (elbow.x - shoulder.x) < distance(joints[NECK], shoulder) / 2;
    return otherHasCrossed && (drawnIn || elbow.y > shoulder.y);
}

float distanceToSegment(const cv::Point3f& point, const cv::Point3f& from, const cv::Point3f& to)
{
    const cv::Point3f direction = unit(to - from);
    // The clamp keeps the nearest point between the two ends instead of on the endless line
    // through them.
    const float along = std::clamp(direction.dot(point - from), 0.0f, distance(from, to));
    return distance(point, from + along * direction);
}

/// Whether, seen from above, `arm` is clearly bent, and either the wrong way or with the other
/// forearm lying against its shoulder.
bool isCrossed(const Skeleton& skeleton, const Limb& arm, const Limb& other)
{
    constexpr float TOUCHING_MM = 80;
    constexpr double STRAIGHT_DEGREES = 15;

    const Joints& joints = skeleton.positions;
    const cv::Point2f upperArm = fromAbove(joints[arm.elbow()] - joints[arm.root]);
    const cv::Point2f forearm = fromAbove(joints[arm.wrist()] - joints[arm.elbow()]);
    // A steep arm shows too little of itself from above.
    if (cv::norm(upperArm) < 0.5 * skeleton.boneLengths[arm.root] ||
        cv::norm(forearm) < 0.5 * skeleton.boneLengths[arm.elbow()])
        return false;

    // For arm A with its upper arm along +x, a forearm towards the camera (-z) gives a positive
    // value and one away from it a negative value. The side mirrors this for arm B.
    const double bend = forearm.cross(upperArm);
    const bool bentBackwards = arm.side * bend < -1e-8;
    const bool touched = distanceToSegment(joints[arm.root], joints[other.elbow()],
                                           joints[other.wrist()]) < TOUCHING_MM;
    // Dividing by both lengths leaves the sine of the bend, so a nearly straight arm is not judged
    // by the noise in its sign.
    const double sine =
        std::abs(bend) / (cv::norm(upperArm) * cv::norm(forearm) + NEGLIGIBLE_LENGTH);
    return (bentBackwards || touched) && sine > std::sin(STRAIGHT_DEGREES / DEGREES_PER_RADIAN);
}

void correctHands(Skeleton& skeleton)
{
    if (!isHalfTurned(skeleton.positions))
        return;
    for (const auto& [arm, other] : {std::pair(ARM_B, ARM_A), std::pair(ARM_A, ARM_B)}) {
        if (!isSuspect(skeleton.positions, arm, other))
            continue;
        if (skeleton.jointFlags[arm.wrist()] || isCrossed(skeleton, arm, other)) {
            // The shoulder keeps its confidence, so with a positive threshold the limb correction
            // that follows rebuilds the arm from the elbow down.
            for (int joint = arm.elbow(); joint <= arm.end; ++joint)
                skeleton.confidences[joint] = 0;
        }
        // At most one arm is handled: once B is suspect, A is not examined, even if B was found to
        // be in order.
        return;
    }
}

/// An arm along the camera's axis hides its own joints, which are weak without being wrong.
bool pointsAlongCameraAxis(const Skeleton& skeleton, const Limb& arm)
{
    constexpr double POINTING_DEGREES = 15;
    constexpr double UNSEEN_CONFIDENCE = 0.001;

    const Joints& joints = skeleton.positions;
    const auto confidences = skeleton.confidences.begin();
    // An arm whose confidences were just zeroed by the hand check fails here, and so is hung
    // rather than taken for a pointing one.
    if (!hasDepth(joints[arm.root]) || !hasDepth(joints[arm.wrist()]) ||
        *std::max_element(confidences + arm.elbow(), confidences + arm.end + 1) <=
            UNSEEN_CONFIDENCE)
        return false;

    const cv::Point3f& corner = joints[SHOULDER_B];
    // Just the direction along z matters. Its sign depends on which way the user faces, which is
    // why both directions are tried below.
    const cv::Point3f axis(0, 0, (corner - joints[TORSO]).cross(corner - joints[SHOULDER_A]).z);
    const cv::Point3f reach = joints[arm.wrist()] - joints[arm.root];
    return isWithinDegrees(reach, axis, POINTING_DEGREES) ||
           isWithinDegrees(reach, -axis, POINTING_DEGREES);
}

float lengthOfBone(const Skeleton& skeleton, const Joints& measured, int parent)
{
    // The length kept in the skeleton wins over the measured one. With neither available the
    // result is 0, and the child falls onto its parent.
    if (skeleton.boneLengths[parent] >= NEGLIGIBLE_LENGTH)
        return skeleton.boneLengths[parent];
    const cv::Point3f &from = measured[parent], &to = measured[parent + 1];
    return hasDepth(from) && hasDepth(to) ? distance(from, to) : 0;
}

/// Places the joints from `first` on below their parents; a hand continues its forearm.
void hangLimb(Skeleton& skeleton, const Joints& measured, const Limb& limb, int first)
{
    Joints& joints = skeleton.positions;
    // Going outwards matters, since each joint is placed from the parent position set one step
    // earlier. The first joint must lie below the root.
    for (int joint = first; joint <= limb.end; ++joint) {
        const int parent = joint - 1;
        cv::Point3f direction(0, -1, 0);
        if (limb.isArm() && joint == limb.end && hasDirection(joints[parent] - joints[parent - 1]))
            direction = unit(joints[parent] - joints[parent - 1]);

        joints[joint] = joints[parent] + lengthOfBone(skeleton, measured, parent) * direction;
        skeleton.confidences[joint] = 0;
        skeleton.orientations[parent] =
            localToWorldMatrix(shortestArc(direction, limb.restDirection()));
    }
    // No bone starts at the last joint, so it takes the orientation of the one before.
    skeleton.orientations[limb.end] = skeleton.orientations[limb.end - 1];
}

void correctLimb(Skeleton& skeleton, const Joints& measured, const Limb& limb, float threshold)
{
    constexpr float POINTING_CONFIDENCE = 0.75f;

    // With threshold 0.5 and confidences 0.9, 0.9, 0.3, 0.9 the walk stops at the wrist. The hand
    // is then replaced as well, since it hangs from a joint that has moved.
    int firstWeak = limb.root;
    for (; firstWeak <= limb.end && skeleton.confidences[firstWeak] >= threshold; ++firstWeak)
        skeleton.positions[firstWeak] = measured[firstWeak];
    if (firstWeak > limb.end)
        return;

    // The root has no parent within the limb to hang from, so it stays where it was measured and
    // loses its confidence.
    if (firstWeak == limb.root) {
        skeleton.positions[limb.root] = measured[limb.root];
        skeleton.confidences[limb.root] = 0;
        ++firstWeak;
    }
    if (limb.isArm() && pointsAlongCameraAxis(skeleton, limb)) {
        for (int joint = limb.root; joint <= limb.end; ++joint)
            skeleton.confidences[joint] = POINTING_CONFIDENCE;
    } else {
        hangLimb(skeleton, measured, limb, firstWeak);
    }
}

} // namespace

void ConfidenceFilter::filter(Skeleton& skeleton, const Joints& measured)
{
    if (_correctHandsConfidence)
        correctHands(skeleton);
    for (const Limb& limb : {ARM_A, ARM_B, LEG_A, LEG_B})
        correctLimb(skeleton, measured, limb, _confidenceThreshold);
}

} // namespace qel::skeletonization::skeletonizer
