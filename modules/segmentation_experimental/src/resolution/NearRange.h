#pragma once

#include <opencv2/core.hpp>

namespace qel::segmentation_experimental {

/// A near object scatters so much light into a time-of-flight camera that all depths suffer.
enum class Range {
    Normal = 0,
    Near = 1,     ///< Good enough to follow users, but not to find or learn anything new.
    TooClose = 2, ///< Of no use at all.
};

/// Judges a full-size frame by one pixel in a hundred.
Range checkNearRange(const cv::Mat1w& depth);

} // namespace qel::segmentation_experimental
