#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace qel::utils::kinematics {

constexpr double DEGREES_PER_RADIAN = 180 / CV_PI;

/// Millimetres below which a vector has no direction.
constexpr double NEGLIGIBLE_LENGTH = 1e-5;

/// Whether a joint was measured at all.
inline bool hasDepth(const cv::Point3f& point)
{
    return point.z > 0;
}

inline bool hasDirection(const cv::Point3f& vector)
{
    return cv::norm(vector) > NEGLIGIBLE_LENGTH;
}

inline float distance(const cv::Point3f& a, const cv::Point3f& b)
{
    return static_cast<float>(cv::norm(a - b));
}

/// `vector` at unit length, or as it is if it has no direction.
inline cv::Point3f unit(const cv::Point3f& vector)
{
    return hasDirection(vector) ? vector / cv::norm(vector) : vector;
}

/// The point `length` away from `from` in the direction of `towards`; `from` if the two coincide.
inline cv::Point3f placeAtDistance(const cv::Point3f& from, const cv::Point3f& towards,
                                   float length)
{
    return hasDirection(towards - from) ? from + length * unit(towards - from) : from;
}

/// The angle in degrees whose cosine is `cosine`, which rounding may have pushed past 1.
inline double acosDegrees(double cosine)
{
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * DEGREES_PER_RADIAN;
}

/// Radians, 0 to pi.
inline float angleBetweenVectors(const cv::Point3f& a, const cv::Point3f& b)
{
    return std::acos(std::clamp(unit(a).dot(unit(b)), -1.0f, 1.0f));
}

/// Whether both vectors have a direction, and the two are less than `degrees` apart.
inline bool isWithinDegrees(const cv::Point3f& a, const cv::Point3f& b, double degrees)
{
    return hasDirection(a) && hasDirection(b) &&
           angleBetweenVectors(a, b) * DEGREES_PER_RADIAN < degrees;
}

} // namespace qel::utils::kinematics
