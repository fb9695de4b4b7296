#pragma once

#include <opencv2/core.hpp>

namespace qel::segmentation_experimental {

/// The size at which frames of size `input` are segmented: at least 128 x 96, or 96 x 128 for an
/// upright frame, below twice that, and a divisor of the input's sides where one is in range.
cv::Size workingSize(cv::Size input);

} // namespace qel::segmentation_experimental
