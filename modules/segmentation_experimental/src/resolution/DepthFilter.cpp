/*
 * Offers two independent clean-ups of a depth map, and the closeness test that the row one relies
 * on. The time-of-flight one judges each pixel by the untouched input, so that repairs do not
 * spread, whereas the row one builds on what it has just flattened.
 */
#include "resolution/DepthFilter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

/// Overwrites `result` if `middle` lies on a steep ramp between its two neighbours.
void snapToNearerSide(int before, int middle, int after, uint16_t& result)
{
    constexpr int STEEP = 100;

    // Both steps must be steep and of the same sign, so a lone peak or dip stays. For 1000, 1300,
    // 1450 they are 300 and 150, and 1300 becomes 1450.
    const int stepIn = middle - before;
    const int stepOut = after - middle;
    if (std::min(stepIn, stepOut) > STEEP || std::max(stepIn, stepOut) < -STEEP)
        result = static_cast<uint16_t>(std::abs(stepIn) > std::abs(stepOut) ? after : before);
}

void flattenBumps(uint16_t* depths, int count)
{
    constexpr int LONGEST_BUMP = 2;

    // For 1000, 1200, 1210, 1005 the search from the second pixel stops at 1005 and the two
    // between become 1000. If nothing close turns up, as at a real edge, the row is left alone.
    for (int col = 1; col < count; ++col) {
        const uint16_t level = depths[col - 1];
        uint16_t* const searchEnd = depths + std::min(col + LONGEST_BUMP + 1, count);
        uint16_t* const bumpEnd = std::find_if(depths + col, searchEnd, [level](int depth) {
            return DepthFilter::isDepthClose(level, depth);
        });
        if (bumpEnd != searchEnd)
            std::fill(depths + col, bumpEnd, level);
    }
}

} // namespace

void DepthFilter::filterTof(const cv::Mat1w& in, cv::Mat1w& out)
{
    in.copyTo(out);
    for (int row = 1; row + 1 < in.rows; ++row) {
        for (int col = 1; col + 1 < in.cols; ++col) {
            snapToNearerSide(in(row, col - 1), in(row, col), in(row, col + 1), out(row, col));
            snapToNearerSide(in(row - 1, col), in(row, col), in(row + 1, col), out(row, col));
        }
    }
}

void DepthFilter::smoothRows(const cv::Mat1w& in, cv::Mat1w& out)
{
    cv::Mat1w flattened = in.clone();
    for (int row = 0; row < flattened.rows; ++row)
        flattenBumps(flattened[row], flattened.cols);
    cv::medianBlur(flattened, out, 3);
}

bool DepthFilter::isDepthClose(int a, int b)
{
    constexpr int ALWAYS_CLOSE = 79;
    constexpr int NOISE_ONSET = 1000;
    constexpr int NOISE_AT_ONSET = 9;
    constexpr int DEPTH_PER_NOISE = 25;

    // The fixed 79 mm decides up to a nearer depth of 2774 mm; at 4000 mm the limit is 9 + 3000 /
    // 25 = 129.
    const int beyondOnset = std::max(std::min(a, b) - NOISE_ONSET, 0);
    return std::abs(a - b) <=
           std::max(ALWAYS_CLOSE, NOISE_AT_ONSET + beyondOnset / DEPTH_PER_NOISE);
}

} // namespace qel::segmentation_experimental
