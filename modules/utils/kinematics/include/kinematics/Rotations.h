#pragma once

#include <Eigen/Geometry>
#include <opencv2/core.hpp>

namespace qel::utils::kinematics {

inline Eigen::Vector3f toVector(const cv::Point3f& point)
{
    return {point.x, point.y, point.z};
}

inline cv::Point3f toPoint(const Eigen::Vector3f& vector)
{
    return {vector.x(), vector.y(), vector.z()};
}

inline cv::Point3f rotated(const Eigen::Quaternionf& rotation, const cv::Point3f& point)
{
    return toPoint(rotation * toVector(point));
}

/// The unit quaternion of least angle that turns the direction of `from` onto that of `to`; the
/// identity if either has none.
Eigen::Quaternionf shortestArc(const cv::Point3f& from, const cv::Point3f& to);

/// Rx(a) Ry(b) Rz(c), for `angles` (a, b, c) in radians.
Eigen::Quaternionf fromEulerAngles(const Eigen::Vector3f& angles);

/// The way back. Of the two triples that every rotation has, this is the one with b in
/// [-pi/2, pi/2], so a small rotation has small angles whatever their signs.
Eigen::Vector3f toEulerAngles(const Eigen::Quaternionf& rotation);

/// The matrix that takes a joint's frame to the camera's, from the rotation that does the reverse.
cv::Matx33f localToWorldMatrix(const Eigen::Quaternionf& worldToLocal);

} // namespace qel::utils::kinematics
