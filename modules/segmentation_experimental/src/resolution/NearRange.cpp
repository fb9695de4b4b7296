/*
 * Samples a depth frame on a coarse grid and grades it by the share of near readings among the
 * valid ones, with the worst grade tested first.
 */
#include "resolution/NearRange.h"

namespace qel::segmentation_experimental {
namespace {

constexpr int SAMPLING_STEP = 10;
constexpr int SAMPLES_PER_REQUIRED_READING = 20;

constexpr int TOO_CLOSE_DEPTH = 550;
constexpr int MAX_TOO_CLOSE_PERCENT = 10;
constexpr int NEAR_DEPTH = 1100;
constexpr int MAX_NEAR_PERCENT = 15;

} // namespace

Range checkNearRange(const cv::Mat1w& depth)
{
    int valid = 0;
    int near = 0;
    int tooClose = 0;
    for (int row = 0; row < depth.rows; row += SAMPLING_STEP) {
        for (int col = 0; col < depth.cols; col += SAMPLING_STEP) {
            if (const int reading = depth(row, col)) {
                ++valid;
                near += reading < NEAR_DEPTH;
                tooClose += reading < TOO_CLOSE_DEPTH;
            }
        }
    }

    if (valid == 0)
        return Range::Near;
    // The division rounds down, so it takes a full 11 percent to exceed the limit of 10.
    if (100 * tooClose / valid > MAX_TOO_CLOSE_PERCENT)
        return Range::TooClose;

    // A 640 x 480 frame has 3072 samples; with fewer than 3072 / 20 = 153 readings it counts as
    // blinded, however far away they are.
    const int samples = depth.rows * depth.cols / (SAMPLING_STEP * SAMPLING_STEP);
    const bool blinded = valid < samples / SAMPLES_PER_REQUIRED_READING;
    return blinded || 100 * near / valid > MAX_NEAR_PERCENT ? Range::Near : Range::Normal;
}

} // namespace qel::segmentation_experimental
