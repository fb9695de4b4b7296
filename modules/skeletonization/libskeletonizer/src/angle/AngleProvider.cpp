/*
 * Estimates, in degrees, how far a user's upper body is turned out of the image plane, from the
 * joints in their skeleton record. One way takes the line between the shoulders; the others take
 * the plane through three joints, or the mean over four such planes. Each `canCompute` tests the
 * confidence of the joints that its `compute` reads, and `compute` does not test it again, so ask
 * first.
 */
#include "angle/AngleProvider.h"

#include "kinematics/Points.h"

#include <algorithm>
#include <array>

namespace qel::skeletonization::skeletonizer {
namespace {

constexpr float SIDEWAYS_DEGREES = 90;

bool areConfident(const Skeleton& skeleton, std::initializer_list<Joint> joints)
{
    constexpr double LEAST_CONFIDENCE = 0.7;
    return std::all_of(joints.begin(), joints.end(), [&](Joint joint) {
        return skeleton.confidences[joint] >= LEAST_CONFIDENCE;
    });
}

/// The angle from the image plane of a level direction.
float turnOf(double alongX, double alongZ)
{
    // A direction with no x part would divide by zero, so it counts as 90. The arctangent of the
    // ratio gives opposite directions the same angle, so the order of the two ends does not
    // matter: (100, 100) and (-100, -100) both give 45.
    if (alongX == 0)
        return SIDEWAYS_DEGREES;
    return static_cast<float>(std::atan(alongZ / alongX) * utils::kinematics::DEGREES_PER_RADIAN);
}

} // namespace

float TwoPointAngleProvider::compute(const Skeleton& skeleton) const
{
    const cv::Point3f across = skeleton.positions[SHOULDER_A] - skeleton.positions[SHOULDER_B];
    return across == cv::Point3f() ? 0 : turnOf(across.x, across.z);
}

bool TwoPointAngleProvider::canCompute(const Skeleton& skeleton) const
{
    return areConfident(skeleton, {SHOULDER_A, SHOULDER_B});
}

std::optional<float> ThreePointAngleProvider::computePlaneAngle(const cv::Point3f& p1,
                                                                const cv::Point3f& p2,
                                                                const cv::Point3f& p3)
{
    if (p1 == p2 || p1 == p3 || p2 == p3)
        return std::nullopt;
    // The plane's level direction is its normal, turned by a right angle about the vertical.
    const cv::Point3d normal = cv::Point3d(p3 - p1).cross(p2 - p1);
    // For p1 = (0, 0, 0), p2 = (100, 0, 100), p3 = (0, -100, 0) the normal is (-10000, 0, 10000),
    // which gives 45.
    return turnOf(normal.z, -normal.x);
}

float ThreePointAngleProvider::compute(const Skeleton& skeleton) const
{
    const Joints& joints = skeleton.positions;
    return computePlaneAngle(joints[SHOULDER_A], joints[SHOULDER_B], joints[TORSO]).value_or(0);
}

bool ThreePointAngleProvider::canCompute(const Skeleton& skeleton) const
{
    return areConfident(skeleton, {SHOULDER_A, SHOULDER_B, TORSO});
}

float FourPointAngleProvider::compute(const Skeleton& skeleton) const
{
    constexpr std::array<std::array<Joint, 3>, 4> TRIANGLES = {{{SHOULDER_A, SHOULDER_B, HIP_B},
                                                                {SHOULDER_A, HIP_A, HIP_B},
                                                                {HIP_B, SHOULDER_B, HIP_A},
                                                                {SHOULDER_A, SHOULDER_B, HIP_A}}};
    const Joints& joints = skeleton.positions;
    float sum = 0;
    int count = 0;
    for (const auto& [a, b, c] : TRIANGLES) {
        // A triangle with two coinciding corners is left out of the mean.
        if (const std::optional<float> angle = computePlaneAngle(joints[a], joints[b], joints[c])) {
            sum += *angle;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

bool FourPointAngleProvider::canCompute(const Skeleton& skeleton) const
{
    return areConfident(skeleton, {SHOULDER_A, SHOULDER_B, HIP_A, HIP_B});
}

} // namespace qel::skeletonization::skeletonizer
