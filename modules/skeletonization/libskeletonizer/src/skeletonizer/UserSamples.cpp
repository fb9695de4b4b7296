/*
 * Picks a regular grid of user pixels from a normalised frame and finds the real-world point of
 * each. The pixels are kept as rows and columns of the padded depth map, so a classifier can probe
 * around them without leaving it. The lists pixels and points run in parallel: entry k of one
 * belongs to entry k of the other.
 */
#include "skeletonizer/UserSamples.h"

#include "normalization/Sampling.h"

namespace qel::skeletonization::skeletonizer {

using classification::bodyclassifier::PixelList;
using utils::normalization::AbstractDepthMapNormalizer;
using utils::normalization::PROBE_BORDER;

// Returns the step really used, which may be larger than the one asked for.
int sampleMask(const cv::Mat& mask, int step, PixelList& pixels)
{
    // A person has some 20,000 normalised pixels, but a far wall taken for one can have millions.
    constexpr double MOST_SAMPLES = 200000;
    // Counting the mask is worth its time only if the grid could exceed the limit. With 5,000,000
    // user pixels the step becomes sqrt(25) = 5, which leaves about 200,000 samples.
    if (mask.total() > MOST_SAMPLES * step * step)
        step = std::max(step, cvCeil(std::sqrt(cv::countNonZero(mask) / MOST_SAMPLES)));

    pixels.clear();
    for (int y = 0; y < mask.rows; y += step) {
        const auto* isUser = mask.ptr<uint8_t>(y);
        for (int x = 0; x < mask.cols; x += step) {
            if (isUser[x]) {
                pixels.push_back({static_cast<int16_t>(y + PROBE_BORDER),
                                  static_cast<int16_t>(x + PROBE_BORDER)});
            }
        }
    }
    return step;
}

void locatePixels(const PixelList& pixels, const cv::Mat& paddedDepth,
                  const AbstractDepthMapNormalizer& normalizer,
                  const utils::ni::CoordConverter& converter, std::vector<cv::Point3f>& points)
{
    // For a distant user this value has wrapped around, and would come back as tens of metres.
    const auto noDepth =
        static_cast<uint16_t>(utils::ni::truncate(normalizer.normalizePoint({}).z));

    points.clear();
    for (const auto [row, column] : pixels) {
        const uint16_t depth = paddedDepth.at<uint16_t>(row, column);
        // Takes the border off again, as the normalizer knows nothing of the padding.
        const cv::Point3f normalized(column - PROBE_BORDER, row - PROBE_BORDER, depth);
        // A pixel without depth yields the origin and is not skipped, which would shift all later
        // points against their pixels.
        points.push_back(depth == noDepth ? cv::Point3f()
                                          : converter.projectiveToRealWorld(
                                                normalizer.denormalizePoint(normalized)));
    }
}

void UserSamples::take(const cv::Mat& normalizedDepth, const cv::Mat& normalizedMask, int step,
                       const AbstractDepthMapNormalizer& normalizer,
                       const utils::ni::CoordConverter& converter)
{
    // The padded map and the pixels must both be ready before locatePixels reads them.
    utils::normalization::padForProbes(normalizedDepth, paddedDepth);
    sampleMask(normalizedMask, step, pixels);
    locatePixels(pixels, paddedDepth, normalizer, converter, points);
}

} // namespace qel::skeletonization::skeletonizer
