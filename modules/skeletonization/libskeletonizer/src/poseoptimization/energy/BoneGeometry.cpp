/*
 * Measures how far points lie from a posed model, and where two segments come closest. The
 * constructor copies each usable bone into a cylinder, so later queries read that snapshot and not
 * the skeleton. nearestBone asks closestPointOnCylinder about one cylinder after another, and that
 * function falls back on the line and rim helpers for the region in which the point lies.
 */
#include "poseoptimization/energy/BoneGeometry.h"

#include <algorithm>
#include <cmath>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

constexpr float TINY = std::numeric_limits<float>::epsilon();

BoneGeometry::ClosestPoint measured(const cv::Point3f& from, const cv::Point3f& closest)
{
    return {closest, squaredNorm(closest - from)};
}

/// The point at `radius` from `centre` on the way to `towards`.
cv::Point3f atRadius(const cv::Point3f& centre, const cv::Point3f& towards, float radius)
{
    const float distance = std::sqrt(squaredNorm(towards - centre));
    return distance > 0 ? centre + (towards - centre) * (radius / distance) : centre;
}

/// The ratio, held between 0 and 1; 0 for a segment without length, whose numerator is 0 too.
float fraction(float numerator, float denominator)
{
    return numerator < TINY ? 0 : std::min(numerator / denominator, 1.0f);
}

} // namespace

std::pair<cv::Point3f, cv::Point3f> closestPointsOfSegments(const Segment& first,
                                                            const Segment& second)
{
    // Of the angle between the segments. Below this, single precision leaves only noise of it.
    constexpr float PARALLEL_SQUARED_SINE = 1e-6f;

    const cv::Point3f u = first.end - first.start;
    const cv::Point3f v = second.end - second.start;
    const cv::Point3f w = first.start - second.start;
    const float uu = u.dot(u), uv = u.dot(v), vv = v.dot(v), uw = u.dot(w), vw = v.dot(w);
    const float determinant = uu * vv - uv * uv;
    // The determinant equals uu * vv times the squared sine of the angle, so the second test
    // catches sines up to 0.001 whatever the lengths. The first also catches a segment without
    // length.
    const bool isParallel = determinant < TINY || determinant <= PARALLEL_SQUARED_SINE * uu * vv;

    // The point of the first segment that is nearest to the second's line, and its foot on that
    // line. If the foot misses the second segment, one of its ends has to look for a new partner.
    float s = isParallel ? 0 : fraction(uv * vw - vv * uw, determinant);
    const float foot = vw + s * uv;
    const float t = fraction(foot, vv);
    // Take a first segment from (0,0,0) to (10,0,0) and a second from (4,3,0) to (8,7,0). The
    // lines cross at s = 0.1, but there the foot is -24, so t becomes 0. Looking back from (4,3,0)
    // gives s = 40 / 100 = 0.4, the point (4,0,0).
    if (foot < 0 || foot > vv || vv == 0)
        s = fraction(t * uv - uw, uu);
    return {first.start + s * u, second.start + t * v};
}

BoneGeometry::BoneGeometry(const Skeleton& skeleton, Anchor anchor)
{
    _cylinders.reserve(skeleton.getInnerBones().size());
    for (const Bone* bone : skeleton.getInnerBones()) {
        Eigen::Vector3d from = bone->getPosition();
        Eigen::Vector3d to = bone->getTip().getPosition();
        // The extent is measured from the anchor. With BONE_END the cylinder starts at the tip,
        // and an extent above 1 makes it overshoot the bone's start.
        if (anchor == Anchor::BONE_END)
            from.swap(to);
        const Segment axis{toPoint(from), toPoint(from + (to - from) * bone->getCapsuleExtent())};
        // An axis without length would make footOnLine divide by zero, so such a bone gets no
        // cylinder.
        if (bone->getId() != ROOT && squaredNorm(axis.end - axis.start) > 0)
            _cylinders.push_back({bone, axis, bone->getCapsuleRadius()});
    }
}

BoneGeometry::NearestBone BoneGeometry::nearestBone(const cv::Point3f& point) const
{
    NearestBone nearest;
    for (const Cylinder& cylinder : _cylinders) {
        const ClosestPoint closest = closestPointOnCylinder(point, cylinder.axis, cylinder.radius);
        if (closest.squaredDistance < nearest.squaredDistance)
            nearest = {closest, cylinder.bone};
        // Where cylinders overlap, stopping here settles the match by the skeleton's order of
        // bones.
        if (closest.squaredDistance < INSIDE)
            break;
    }
    return nearest;
}

double BoneGeometry::sumOfSquaredDistances(const Points& points) const
{
    double sum = 0;
    // Without any cylinder, each point adds the largest float, not 0.
    for (const cv::Point3f& point : points)
        sum += nearestBone(point).squaredDistance;
    return sum;
}

cv::Point3f BoneGeometry::footOnLine(const cv::Point3f& origin, const cv::Point3f& point,
                                     const cv::Point3f& direction)
{
    return origin + direction * ((point - origin).dot(direction) / squaredNorm(direction));
}

BoneGeometry::ClosestPoint BoneGeometry::closestPointOnLine(const cv::Point3f& point,
                                                            const Segment& line)
{
    return measured(point, footOnLine(line.start, point, line.end - line.start));
}

BoneGeometry::ClosestPoint BoneGeometry::closestPointOnRim(const cv::Point3f& point,
                                                           const cv::Point3f& centre, float radius,
                                                           const cv::Point3f& axis)
{
    // The inner call slides `point` along the axis into the plane of the rim; atRadius then moves
    // it within that plane onto the circle.
    return measured(point, atRadius(centre, footOnLine(point, centre, axis), radius));
}

BoneGeometry::ClosestPoint BoneGeometry::closestPointOnCylinder(const cv::Point3f& point,
                                                                const Segment& axis, float radius)
{
    const cv::Point3f direction = axis.end - axis.start;
    const ClosestPoint onAxis = closestPointOnLine(point, axis);
    const bool isWithinRadius = onAxis.squaredDistance < radius * radius;
    const bool isPastStart = (point - axis.start).dot(direction) > 0;

    // For an axis from (0,0,0) to (0,0,10) and radius 2, the point (5,0,4) lies beside the
    // cylinder and maps to (2,0,4), while (1,0,4) is inside and maps to itself.
    if (isPastStart && (point - axis.end).dot(direction) < 0)
        return measured(point, isWithinRadius ? point : atRadius(onAxis.point, point, radius));

    // Beyond an end, the flat cap or its rim is nearest: with the same cylinder, (1,0,13) maps to
    // (1,0,10) and (5,0,14) to (2,0,10).
    const cv::Point3f& cap = isPastStart ? axis.end : axis.start;
    return isWithinRadius ? measured(point, footOnLine(point, cap, direction))
                          : closestPointOnRim(point, cap, radius, direction);
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
