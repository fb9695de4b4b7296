#pragma once

#include "records/UserId.h"

#include <opencv2/core.hpp>

namespace qel::segmentation_experimental {

/// About 4 x 4 working pixels of one surface: the unit in which segments are compared with users.
struct SuperpixelRecord {
    int index = 0;      ///< Its value in `SegmentsInfo::superpixelLabels`.
    cv::Point3f center; ///< Mean real-world point.
    float area = 0;     ///< mm².
    int pixelCount = 0;
    /// Squared distance to the nearest point of each user in the frame before, in mm². Measured
    /// only in the copies that the segments hold.
    PerUser<float> userDistance{};
};

} // namespace qel::segmentation_experimental
