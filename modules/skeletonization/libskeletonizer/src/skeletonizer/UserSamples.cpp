#include "skeletonizer/UserSamples.h"

#include "normalization/Sampling.h"

namespace qel::skeletonization::skeletonizer {

void UserSamples::take(const cv::Mat& normalizedDepth, const cv::Mat& normalizedMask, int step,
                       const utils::normalization::AbstractDepthMapNormalizer& normalizer,
                       const utils::ni::CoordConverter& converter)
{
    using utils::normalization::PROBE_BORDER;

    // A person has some 20,000 normalised pixels, but a far wall taken for one can have millions.
    constexpr double MOST_SAMPLES = 200000;
    if (normalizedMask.total() > MOST_SAMPLES)
        step = std::max(step, cvCeil(std::sqrt(cv::countNonZero(normalizedMask) / MOST_SAMPLES)));

    utils::normalization::padForProbes(normalizedDepth, paddedDepth);
    pixels.clear();
    points.clear();
    for (int y = 0; y < normalizedDepth.rows; y += step) {
        const auto* depths = normalizedDepth.ptr<uint16_t>(y);
        const auto* isUser = normalizedMask.ptr<uint8_t>(y);
        for (int x = 0; x < normalizedDepth.cols; x += step) {
            if (!isUser[x])
                continue;
            pixels.push_back(
                {static_cast<int16_t>(y + PROBE_BORDER), static_cast<int16_t>(x + PROBE_BORDER)});
            points.push_back(converter.projectiveToRealWorld(
                normalizer.denormalizePoint(cv::Point3f(x, y, depths[x]))));
        }
    }
}

} // namespace qel::skeletonization::skeletonizer
