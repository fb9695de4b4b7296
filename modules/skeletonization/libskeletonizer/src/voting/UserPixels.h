#pragma once

#include "bodyclassifier/PixelProbes.h"
#include "normalization/DepthMapNormalizer.h"
#include "normalization/Sampling.h"

namespace qel::skeletonization::skeletonizer {

/// Room for the samples, or for one joint's votes, of an ordinary frame.
constexpr size_t USUAL_SAMPLE_COUNT = 3000;

/// Calls `visit(pixel, gridColumn)` for the user's pixels in every `step`-th row and column of
/// `mask`, row by row. The pixels are those of the image with the probe border.
template <typename Visit>
void forEachSample(const cv::Mat& mask, int step, Visit&& visit)
{
    using utils::normalization::PROBE_BORDER;
    for (int row = 0; row < mask.rows; row += step) {
        const uint8_t* isUser = mask.ptr<uint8_t>(row);
        for (int column = 0; column < mask.cols; column += step) {
            if (isUser[column]) {
                visit(
                    classification::bodyclassifier::Pixel{
                        static_cast<int16_t>(row + PROBE_BORDER),
                        static_cast<int16_t>(column + PROBE_BORDER)},
                    column / step);
            }
        }
    }
}

/// The real-world point that a user's `pixel` of the padded, normalised `image` shows; the origin
/// if the sensor measured nothing there.
inline cv::Point3f realWorldPoint(const cv::Mat& image, classification::bodyclassifier::Pixel pixel,
                                  const utils::normalization::DepthMapNormalizer& normalizer,
                                  const utils::ni::CoordConverter& converter)
{
    using utils::normalization::PROBE_BORDER;
    const uint16_t depth = image.at<uint16_t>(pixel.row, pixel.column);
    // For a distant user "nothing" wraps around, and would come back as tens of metres.
    if (depth == static_cast<uint16_t>(normalizer.depthOffset - normalizer.userDepth))
        return {};
    const cv::Point3f normalized(pixel.column - PROBE_BORDER, pixel.row - PROBE_BORDER, depth);
    return converter.projectiveToRealWorld(normalizer.denormalizePoint(normalized));
}

} // namespace qel::skeletonization::skeletonizer
