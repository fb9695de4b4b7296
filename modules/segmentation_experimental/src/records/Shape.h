#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cfloat>

namespace qel::segmentation_experimental {

/// Sums of xx, yy, zz, xy, xz and yz over a set of points, in mm².
using Moments = cv::Vec6f;

inline Moments momentsOf(const cv::Point3f& p)
{
    return {p.x * p.x, p.y * p.y, p.z * p.z, p.x * p.y, p.x * p.z, p.y * p.z};
}

cv::Matx33f covarianceOf(const Moments& moments, int pointCount, const cv::Point3f& mean);

/// Principal axes, the longest first; each is as long as the standard deviation along it.
using Axes = std::array<cv::Point3f, 3>;

Axes principalAxes(const cv::Matx33f& covariance);

/// An axis-aligned box around real-world points; inside out until it holds one.
struct Bounds {
    void extendBounds(const cv::Point3f& p)
    {
        minPoint = {std::min(minPoint.x, p.x), std::min(minPoint.y, p.y),
                    std::min(minPoint.z, p.z)};
        maxPoint = {std::max(maxPoint.x, p.x), std::max(maxPoint.y, p.y),
                    std::max(maxPoint.z, p.z)};
    }

    cv::Point3f extent() const { return maxPoint - minPoint; }

    cv::Point3f minPoint{FLT_MAX, FLT_MAX, FLT_MAX};
    cv::Point3f maxPoint{-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

/// The box around two boxes. Unlike OpenCV's union it counts a box of no width or height, which
/// here is that of a single column or row.
template <typename T>
cv::Rect_<T> united(const cv::Rect_<T>& a, const cv::Rect_<T>& b)
{
    const T left = std::min(a.x, b.x);
    const T top = std::min(a.y, b.y);
    return {left, top, std::max(a.x + a.width, b.x + b.width) - left,
            std::max(a.y + a.height, b.y + b.height) - top};
}

} // namespace qel::segmentation_experimental
