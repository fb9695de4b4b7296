#include "kinematics/Rotations.h"

#include "kinematics/Points.h"

namespace qel::utils::kinematics {

Eigen::Quaternionf shortestArc(const cv::Point3f& from, const cv::Point3f& to)
{
    if (!hasDirection(from) || !hasDirection(to))
        return Eigen::Quaternionf::Identity();
    // In float, 1 + cos loses most of its digits for nearly opposite vectors, such as a hanging arm
    // and the up direction.
    return Eigen::Quaterniond::FromTwoVectors(toVector(from).cast<double>(),
                                              toVector(to).cast<double>())
        .normalized()
        .cast<float>();
}

Eigen::Quaternionf fromEulerAngles(const Eigen::Vector3f& angles)
{
    return Eigen::AngleAxisf(angles.x(), Eigen::Vector3f::UnitX()) *
           Eigen::AngleAxisf(angles.y(), Eigen::Vector3f::UnitY()) *
           Eigen::AngleAxisf(angles.z(), Eigen::Vector3f::UnitZ());
}

Eigen::Vector3f toEulerAngles(const Eigen::Quaternionf& rotation)
{
    const Eigen::Matrix3f r = rotation.normalized().toRotationMatrix();
    const float a = std::atan2(-r(1, 2), r(2, 2));
    const float b = std::atan2(r(0, 2), std::hypot(r(0, 0), r(0, 1)));
    // Taken from what Rx(a) leaves over, so that the triple holds even at b = pi/2, where a is
    // rounding noise.
    const Eigen::RowVector3f row = std::cos(a) * r.row(1) + std::sin(a) * r.row(2);
    return {a, b, std::atan2(row.x(), row.y())};
}

cv::Matx33f localToWorldMatrix(const Eigen::Quaternionf& worldToLocal)
{
    // Eigen stores columns and OpenCV rows, so the same nine floats are the transpose.
    return cv::Matx33f(worldToLocal.normalized().toRotationMatrix().data());
}

} // namespace qel::utils::kinematics
