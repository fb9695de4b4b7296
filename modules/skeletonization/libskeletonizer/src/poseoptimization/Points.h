#pragma once

#include <Eigen/Core>
#include <opencv2/core.hpp>

#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// Millimetres in the camera's frame.
using Points = std::vector<cv::Point3f>;

// Measurements come as OpenCV's floats; the model lives in Eigen's doubles.

inline Eigen::Vector3d toVector(const cv::Point3f& point)
{
    return {point.x, point.y, point.z};
}

inline cv::Point3f toPoint(const Eigen::Vector3d& vector)
{
    return cv::Point3d(vector.x(), vector.y(), vector.z());
}

inline float squaredNorm(const cv::Point3f& vector)
{
    return vector.dot(vector);
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
