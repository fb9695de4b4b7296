#pragma once

#include "bodyclassifier/PixelProbes.h"
#include "normalization/DepthMapNormalizer.h"

namespace qel::skeletonization::skeletonizer {

/// A user's pixels on a regular grid, ready for the trees. Keeps its storage between frames.
struct UserSamples {
    /// Takes every `step`th row and column of the images that `normalizer` made last, or fewer of a
    /// mask that is many times the size of a person.
    void take(const cv::Mat& normalizedDepth, const cv::Mat& normalizedMask, int step,
              const utils::normalization::AbstractDepthMapNormalizer& normalizer,
              const utils::ni::CoordConverter& converter);

    cv::Mat paddedDepth;
    classification::bodyclassifier::PixelList pixels; ///< In `paddedDepth`.
    std::vector<cv::Point3f> points; ///< Where each pixel lies in the real world, in millimetres.
};

} // namespace qel::skeletonization::skeletonizer
