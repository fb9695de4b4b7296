#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace qel::utils::normalization {

/// Pixels of depth 0 around a normalised image, so that a tree's probes need no bounds test.
constexpr int PROBE_BORDER = 100;

/// Writes `depth` (CV_16U, possibly empty) with that border into `padded`.
inline void padForProbes(const cv::Mat& depth, cv::Mat& padded)
{
    padded.create(depth.rows + 2 * PROBE_BORDER, depth.cols + 2 * PROBE_BORDER, CV_16U);
    padded.setTo(0);
    if (!depth.empty())
        depth.copyTo(padded(cv::Rect({PROBE_BORDER, PROBE_BORDER}, depth.size())));
}

/// Pixels from one sample to the next, at least 1, for `scale` samples per pixel: 1 / scale with
/// `rounding` added before its fraction is dropped.
inline int samplingStep(double scale, double rounding)
{
    constexpr double LONGEST_STEP = 1 << 16;
    return scale > 0 ? static_cast<int>(std::clamp(1 / scale + rounding, 1.0, LONGEST_STEP)) : 1;
}

inline int truncatedStep(double scale)
{
    return samplingStep(scale, 0);
}

inline int roundedStep(double scale)
{
    return samplingStep(scale, 0.5);
}

} // namespace qel::utils::normalization
