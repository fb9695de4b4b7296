#pragma once

#include <opencv2/core.hpp>

#include <algorithm>

/// A box along the camera's axes, in millimetres. It starts inside out, so that it overlaps
/// nothing until it has been given a point.
struct BoundingBox {
    static constexpr float FAR_AWAY = 99999;

    cv::Point3f min{FAR_AWAY, FAR_AWAY, FAR_AWAY};
    cv::Point3f max{-FAR_AWAY, -FAR_AWAY, -FAR_AWAY};

    /// Negative while the box is empty.
    cv::Point3f extent() const { return max - min; }

    void include(const cv::Point3f& p)
    {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};
