/*
 * Draws two diagnostic windows from a depth image. The edge view thresholds a local depth
 * gradient. The top view counts pixels by column and depth bin, and an integral image of the
 * counts then gives the pixels of a depth range in four lookups. The same TopViewMemory must be
 * passed from call to call, since the last frame's best score sets this frame's threshold and the
 * wall depths accumulate.
 */
#include "helpers/DebugViews.h"

#include "display/Display.h"
#include "helpers/Hue.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace qel::segmentation {
namespace {

constexpr int BIN_DEPTH = 16;

/// The integral image of the pixels counted, modulo 256, by depth bin and image column.
cv::Mat_<int> sumTopView(const cv::Mat_<short>& depth, int bins)
{
    cv::Mat_<uint8_t> counts(bins, depth.cols, uint8_t{0});
    for (int row = 0; row < depth.rows; ++row) {
        for (int column = 0; column < depth.cols; ++column) {
            if (const short z = depth(row, column); z > 0 && z / BIN_DEPTH < bins)
                ++counts(z / BIN_DEPTH, column);
        }
    }
    cv::Mat_<int> sums;
    cv::integral(counts, sums, CV_32S);
    return sums;
}

// Counts from firstBin up to but not including endBin, which may equal the number of bins because
// the integral image has one extra row.
float countPixels(const cv::Mat_<int>& sums, int column, int firstBin, int endBin)
{
    return static_cast<float>(sums(endBin, column + 1) - sums(endBin, column) -
                              sums(firstBin, column + 1) + sums(firstBin, column));
}

} // namespace

void showDepthEdges(const cv::Mat_<short>& depth)
{
    constexpr int MEDIAN_APERTURE = 5;
    constexpr int MIN_GRADIENT = 100;

    cv::Mat gradient;
    cv::morphologyEx(depth, gradient, cv::MORPH_GRADIENT, cv::Mat());
    // The median removes isolated specks. For 16-bit images OpenCV takes no aperture above 5.
    cv::medianBlur(gradient, gradient, MEDIAN_APERTURE);
    utils::display::show("de", gradient > MIN_GRADIENT);
}

void showTopViewTest(const cv::Mat_<short>& depth, int maxDepth, TopViewMemory& memory)
{
    constexpr int REACH = 5; // Bins to each side.
    constexpr float FOCAL_LENGTH = 575;
    constexpr float SHARE_OF_BEST = 0.3f;
    constexpr float FULL_SCORE = 10000;
    constexpr float FULL_COLUMN = 480;

    const int bins = std::max(maxDepth / BIN_DEPTH, 1);
    const cv::Mat_<int> sums = sumTopView(depth, bins);
    const float threshold = SHARE_OF_BEST * memory.bestScore;
    memory.bestScore = 0;
    memory.wallDepths.resize(depth.cols);

    cv::Mat_<cv::Vec3b> view(bins, depth.cols, cv::Vec3b());
    for (int column = 0; column < depth.cols; ++column) {
        int nearestSurface = 0;
        // Going from far to near leaves the nearest surface in nearestSurface. The margins keep
        // both ends of the counted range inside the integral image.
        for (int bin = bins - REACH - 1; bin >= REACH; --bin) {
            // The height of the surface in millimetres.
            const float score = countPixels(sums, column, bin - REACH, bin + REACH) *
                                static_cast<float>(bin * BIN_DEPTH) / FOCAL_LENGTH;
            memory.bestScore = std::max(memory.bestScore, score);
            if (score > threshold) {
                view(bin, column) = colorOfHue(score / FULL_SCORE * 360);
                nearestSurface = bin * BIN_DEPTH;
            }
        }
        memory.wallDepths[column] = std::max(memory.wallDepths[column], nearestSurface);
    }
    for (int column = 0; column < depth.cols; ++column) {
        // A wall depth remembered from a call with a larger maxDepth can exceed this view, so the
        // bin is clamped to the last row of sums.
        const int bin = std::min(memory.wallDepths[column] / BIN_DEPTH, bins);
        const cv::Vec3b color = colorOfHue(countPixels(sums, column, 0, bin) / FULL_COLUMN * 360);
        cv::circle(view, {column, bin}, 2, color, cv::FILLED);
    }
    utils::display::show("test", view);
}

} // namespace qel::segmentation
