/*
 * Prepares the solids for ray casting. The constructors work out bounding boxes and the terms that
 * do not depend on the ray, so that depthAlong() has little left to do per pixel. The contains()
 * tests find the inside without casting a ray.
 */
#include "Solids.h"

#include <algorithm>

namespace qel::scene {
namespace {

cv::Vec3d precise(const cv::Point3f& point)
{
    return {point.x, point.y, point.z};
}

} // namespace

Ellipsoid::Ellipsoid(Bone bone, const cv::Point3f& centre, const cv::Matx33f& rotation,
                     const cv::Point3f& halfAxes)
    : bone(bone)
{
    // Maps the unit sphere onto the ellipsoid, so the half axes must not be zero: the inverse is
    // needed below.
    const cv::Matx33f axes = rotation * cv::Matx33f::diag({halfAxes.x, halfAxes.y, halfAxes.z});
    // A row's norm is the furthest reach along that coordinate. Half axes 100 and 50 turned by 45
    // degrees in their plane reach sqrt(70.7^2 + 35.4^2) = 79.
    const cv::Point3f extent =
        cv::Point3d(cv::norm(axes.row(0)), cv::norm(axes.row(1)), cv::norm(axes.row(2)));
    low = centre - extent;
    high = centre + extent;
    _toUnitSphere = cv::Matx33d(axes).inv();
    _centre = _toUnitSphere * precise(centre);
}

bool Ellipsoid::contains(const cv::Point3f& point) const
{
    return cv::norm(_toUnitSphere * precise(point) - _centre) < 1;
}

SweptSphere::SweptSphere(Bone bone, const cv::Point3f& start, float startRadius,
                         const cv::Point3f& end, float endRadius)
    : bone(bone),
      _start(precise(start)),
      _axis(precise(end - start)),
      _radius(startRadius),
      _growth(endRadius - startRadius),
      _span(_axis.dot(_axis) - _growth * _growth),
      _yAtLens(_radius * _growth - _start.dot(_axis)),
      _constant(_span * (_start.dot(_start) - _radius * _radius) - _yAtLens * _yAtLens)
{
    for (const auto axis : {&cv::Point3f::x, &cv::Point3f::y, &cv::Point3f::z}) {
        low.*axis = std::min(start.*axis - startRadius, end.*axis - endRadius);
        high.*axis = std::max(start.*axis + startRadius, end.*axis + endRadius);
    }
}

bool SweptSphere::contains(const cv::Point3f& point) const
{
    const cv::Vec3d fromStart = precise(point) - _start;
    // Picks the sphere that holds the point most deeply, which is not the one at its foot on the
    // axis. With length 100 and radii 50 to 20, a point beside the middle gives (5000 - 1500) /
    // 9100 = 0.38.
    const double s = std::clamp((fromStart.dot(_axis) + _radius * _growth) / _span, 0.0, 1.0);
    return cv::norm(fromStart - s * _axis) < _radius + s * _growth;
}

} // namespace qel::scene
