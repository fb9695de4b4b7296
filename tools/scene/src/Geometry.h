#pragma once

#include "scene/Person.h"

#include <opencv2/core/affine.hpp>

#include <cmath>

namespace qel::scene {

constexpr float DEGREE = static_cast<float>(CV_PI / 180);

/// The rotation about the axis (x, y, z) by as many degrees as that is long.
inline cv::Matx33f rotationBy(float x, float y, float z)
{
    return cv::Affine3f(cv::Vec3f(x, y, z) * DEGREE).rotation();
}

/// Takes what hangs down forwards, and what stands up backwards.
inline cv::Matx33f pitch(float degrees)
{
    return rotationBy(degrees, 0, 0);
}

/// Takes what points forwards towards side A.
inline cv::Matx33f turn(float degrees)
{
    return rotationBy(0, -degrees, 0);
}

/// Takes what hangs down towards side A and forwards, by the shortest way.
inline cv::Matx33f swing(float out, float forward)
{
    return rotationBy(forward, 0, out);
}

/// A vector of a body's own frame, in which the body faces -z.
inline cv::Point3f offset(float towardsA, float up, float forward)
{
    return {towardsA, up, -forward};
}

/// The counterpart on `side` of a vector of side A, and the other way round.
inline cv::Point3f onSide(Side side, const cv::Point3f& vector)
{
    return {side == SIDE_A ? vector.x : -vector.x, vector.y, vector.z};
}

inline cv::Matx33f onSide(Side side, const cv::Matx33f& rotation)
{
    const auto mirror = cv::Matx33f::diag({-1, 1, 1});
    return side == SIDE_A ? rotation : mirror * rotation * mirror;
}

inline float length(const cv::Point3f& vector)
{
    return std::sqrt(vector.dot(vector));
}

/// The zero vector stays as it is.
inline cv::Point3f unit(const cv::Point3f& vector)
{
    return vector / std::max(length(vector), 1e-6f);
}

template <typename Value>
Value mix(const Value& from, const Value& to, float t)
{
    return from + (to - from) * t;
}

} // namespace qel::scene
