#pragma once

#include "io/Xml.h"

#include <opencv2/core.hpp>

#include <optional>

namespace qel::utils::kinematics {

constexpr double RADIANS_PER_DEGREE = CV_PI / 180;

/// A real of a model file; required unless there is a `fallback`.
inline float readReal(const io::XmlNode& node, const std::string& attribute,
                      std::optional<float> fallback = {})
{
    // Far beyond any body, and small enough that no product overflows.
    constexpr float LARGEST = 1e6f;

    const float value = fallback ? node.get(attribute, *fallback) : node.get<float>(attribute);
    if (std::abs(value) > LARGEST)
        node.reject(attribute, "is far too large");
    return value;
}

/// The attributes "x", "y" and "z".
inline cv::Point3f readPoint(const io::XmlNode& node, std::optional<float> fallback = {})
{
    return {readReal(node, "x", fallback), readReal(node, "y", fallback),
            readReal(node, "z", fallback)};
}

inline float toRadians(float degrees)
{
    return static_cast<float>(degrees * RADIANS_PER_DEGREE);
}

} // namespace qel::utils::kinematics
