#pragma once

#include "poseoptimization/Points.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

// A depth map (CV_16U, millimetres; of any size, or empty) as the reference camera would see it.
// Whatever lies behind a measured pixel is hidden and so may be solid: each pixel stands for the
// ray that begins at it.

/// The squared distance of a search that came upon no measured pixel.
constexpr float NO_SURFACE = 3.4028236e36f;

struct SurfaceMatch {
    cv::Point3f point;
    float squaredDistance = 0;
};

/// The nearest solid point that a coarse search finds within 100 mm to either side of `point`.
/// A point is its own match, at distance 0, if it is hidden, out of view, or has a solid point
/// within the squared distance `tolerance`; and at `NO_SURFACE` if the search finds nothing.
SurfaceMatch findNearestDepthMapPoint(const Eigen::Vector3d& point, float tolerance,
                                      const cv::Mat& depth);

/// The root of the mean squared distance that the search gives `sampleCount` points, spaced evenly
/// along a segment from just after `start` to `end`.
double segmentResidual(const Eigen::Vector3d& start, const Eigen::Vector3d& end, int sampleCount,
                       float tolerance, const cv::Mat& depth);

/// From `point` to the ray that begins at `surface` and leads away from the camera.
double distanceToRayBeyond(const Eigen::Vector3d& point, const Eigen::Vector3d& surface);

} // namespace qel::skeletonization::skeletonizer::poseoptimization
