#pragma once

#include "scene/Person.h"

#include <vector>

namespace qel::scene {

// `depthAlong(u, v)` is the z at which the ray z * (u, v, 1) enters a solid, and not above 0 where
// it does not. `low` and `high` are the corners of a box around the solid.

class Ellipsoid {
public:
    Ellipsoid(Bone bone, const cv::Point3f& centre, const cv::Matx33f& rotation,
              const cv::Point3f& halfAxes);

    bool contains(const cv::Point3f& point) const;

    double depthAlong(double u, double v) const
    {
        const cv::Vec3d ray = _toUnitSphere * cv::Vec3d(u, v, 1);
        const double a = ray.dot(ray);
        const double b = ray.dot(_centre);
        const double discriminant = b * b - a * (_centre.dot(_centre) - 1);
        return discriminant > 0 ? (b - std::sqrt(discriminant)) / a : 0;
    }

    Bone bone;
    cv::Point3f low, high;

private:
    cv::Matx33d _toUnitSphere;
    cv::Vec3d _centre; ///< Where the ellipsoid is a unit sphere.
};

/// A sphere swept along a segment while its radius changes evenly, by less than the segment's
/// length.
class SweptSphere {
public:
    SweptSphere(Bone bone, const cv::Point3f& start, float startRadius, const cv::Point3f& end,
                float endRadius);

    bool contains(const cv::Point3f& point) const;

    /// A point p lies on the sphere at the fraction s of the way where L s^2 - 2 y s + c = 0, with
    /// L = |axis|^2 - growth^2, y = (p - start) . axis + radius * growth and
    /// c = |p - start|^2 - radius^2. On the spheres' envelope that root is double: y^2 = L c.
    double depthAlong(double u, double v) const
    {
        const cv::Vec3d ray(u, v, 1);
        const double rayRay = ray.dot(ray);
        const double rayAxis = ray.dot(_axis);
        const double a = _span * rayRay - rayAxis * rayAxis;
        const double b = _span * ray.dot(_start) + rayAxis * _yAtLens;
        const double discriminant = b * b - a * _constant;
        if (discriminant <= 0)
            return 0;

        const double depth = (b - std::sqrt(discriminant)) / a;
        const double y = depth * rayAxis + _yAtLens;
        if (y >= 0 && y <= _span)
            return depth;
        const double first = sphereDepth(ray, _start, _radius);
        const double last = sphereDepth(ray, _start + _axis, _radius + _growth);
        return first > 0 && last > 0 ? std::min(first, last) : std::max(first, last);
    }

    Bone bone;
    cv::Point3f low, high;

private:
    static double sphereDepth(const cv::Vec3d& ray, const cv::Vec3d& centre, double radius)
    {
        const double a = ray.dot(ray);
        const double b = ray.dot(centre);
        const double discriminant = b * b - a * (centre.dot(centre) - radius * radius);
        return discriminant > 0 ? (b - std::sqrt(discriminant)) / a : 0;
    }

    cv::Vec3d _start, _axis;
    double _radius, _growth;
    double _span;     ///< L.
    double _yAtLens;  ///< y for p = 0.
    double _constant; ///< L c - y^2 for p = 0.
};

struct Solids {
    std::vector<Ellipsoid> ellipsoids;
    std::vector<SweptSphere> sweptSpheres;

    template <typename Visitor>
    void forEach(Visitor visit) const
    {
        for (const Ellipsoid& solid : ellipsoids)
            visit(solid);
        for (const SweptSphere& solid : sweptSpheres)
            visit(solid);
    }
};

} // namespace qel::scene
