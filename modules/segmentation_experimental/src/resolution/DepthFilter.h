#pragma once

#include <opencv2/core.hpp>

namespace qel::segmentation_experimental {

/// Clean-ups of a depth map in millimetres. `out` must not share its pixels with `in`.
struct DepthFilter {
    /// A time-of-flight pixel on an edge reads a depth between its two sides. Gives each such
    /// flying pixel the depth of the side that it is nearer to.
    static void filterTof(const cv::Mat1w& in, cv::Mat1w& out);

    /// Flattens bumps and holes of up to two pixels along each row, then takes the 3 x 3 median.
    static void smoothRows(const cv::Mat1w& in, cv::Mat1w& out);

    /// Whether two depths differ by no more than a sensor's noise at their distance.
    static bool isDepthClose(int a, int b);
};

} // namespace qel::segmentation_experimental
