#pragma once

#include <opencv2/core.hpp>

#include <cmath>

namespace qel::segmentation_experimental {

/// A plane in the camera's frame, in millimetres; all 0 for none.
struct Plane {
    /// The same plane with its normal pointing up.
    Plane upward() const { return {normal[1] < 0 ? -normal : normal, point}; }

    /// The signed distance along the normal, times the normal's length.
    float elevationOf(const cv::Vec3f& p) const { return normal.dot(p) - normal.dot(point); }

    cv::Vec3f normal;
    cv::Vec3f point;
};

inline double pointToPlaneDistance(const Plane& plane, const cv::Vec3f& point)
{
    return std::abs(plane.elevationOf(point)) / cv::norm(plane.normal);
}

/// A line in two dimensions that is not vertical.
struct Line2 {
    double slope() const { return static_cast<double>(direction.y) / direction.x; }

    /// How far the line passes above `p`.
    double heightAbove(const cv::Point2f& p) const
    {
        return origin.y + slope() * (p.x - origin.x) - p.y;
    }

    cv::Point2f direction;
    cv::Point2f origin;
};

inline Line2 lineThroughPoints(const cv::Point2f& a, const cv::Point2f& b)
{
    return {b - a, a};
}

/// Measures along y.
inline bool isNearLine(const Line2& line, const cv::Point2f& point, double threshold)
{
    return std::abs(line.heightAbove(point)) < threshold;
}

inline double pointToLineDistance(const Line2& line, const cv::Point2f& point)
{
    return std::abs(line.heightAbove(point)) / std::hypot(line.slope(), 1.0);
}

} // namespace qel::segmentation_experimental
