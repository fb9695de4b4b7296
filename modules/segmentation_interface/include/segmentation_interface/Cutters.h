#pragma once

#include "middleware/User.h"

#include <opencv2/core.hpp>

namespace qel::segmentation {

/// Removes pixels before the segmentation sees them.
class HardCutter {
public:
    virtual ~HardCutter() = default;

    /// Writes into `out` the depth map (CV_16UC1, millimetres) with the cut-away pixels set to 0.
    virtual void cut(cv::Mat depth, cv::Mat& out) = 0;
};

/// Drops whole users after the segmentation has found them.
class SoftCutter {
public:
    virtual ~SoftCutter() = default;

    virtual bool isCut(const halvane::User& user) = 0;
};

} // namespace qel::segmentation
