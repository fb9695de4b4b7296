#pragma once

#include <opencv2/core.hpp>

#include <cmath>

namespace qel::segmentation {

/// The brightest, fully saturated colour of a hue, as blue, green and red. From 360 degrees on,
/// the last sector of the colour wheel repeats.
inline cv::Vec3b colorOfHue(float degrees)
{
    constexpr float SECTOR_DEGREES = 60;

    const float sector = std::floor(degrees / SECTOR_DEGREES);
    const float fraction = degrees / SECTOR_DEGREES - sector;
    const auto rising = static_cast<uint8_t>(255 * fraction);
    const auto falling = static_cast<uint8_t>(255 * (1 - fraction));
    switch (static_cast<int>(sector)) {
    case 0:
        return {0, rising, 255};
    case 1:
        return {0, 255, falling};
    case 2:
        return {rising, 255, 0};
    case 3:
        return {255, falling, 0};
    case 4:
        return {255, 0, rising};
    default:
        return {falling, 0, 255};
    }
}

} // namespace qel::segmentation
