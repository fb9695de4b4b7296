#pragma once

#include "segmentation_interface/UserSegmentatorParams.h"

#include <opencv2/core.hpp>

#include <cmath>

namespace qel::segmentation_experimental {

/// The pinhole camera of a working-size image, whose two axes may be scaled differently.
/// Real-world points are in millimetres: X to the image's right unless mirrored, Y up, Z away.
struct Camera {
    Camera() = default;

    Camera(const UserSegmentatorParams& params, cv::Size size)
        : width(size.width),
          height(size.height),
          cx(width * 0.5),
          cy(height * 0.5),
          fx((params.unmirrored ? cx : -cx) / std::tan(params.horizontalFov * 0.5)),
          fy(-cy / std::tan(params.verticalFov * 0.5)),
          invFx(1 / fx),
          invFy(1 / fy),
          pixelAreaFactor(static_cast<float>(std::abs(invFx * invFy) / MM2_PER_DM2))
    {}

    cv::Point3f toRealWorld(cv::Point pixel, int depth) const
    {
        return cv::Point3d((pixel.x - cx) * depth * invFx, (pixel.y - cy) * depth * invFy, depth);
    }

    /// Column and row; not finite for a point with Z = 0.
    cv::Point2f project(const cv::Point3f& point) const
    {
        return cv::Point2d(point.x * fx / point.z + cx, point.y * fy / point.z + cy);
    }

    static constexpr double MM2_PER_DM2 = 10000;

    int width = 0;
    int height = 0;
    double cx = 0;
    double cy = 0;
    double fx = 0; ///< Pixels; negative for a mirrored camera.
    double fy = 0; ///< Pixels; negative, since rows run down and Y runs up.
    double invFx = 0;
    double invFy = 0;
    float pixelAreaFactor = 0; ///< A pixel at depth z covers z * z times this many dm².
};

} // namespace qel::segmentation_experimental
