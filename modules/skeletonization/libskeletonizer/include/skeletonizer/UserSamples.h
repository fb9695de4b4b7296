#pragma once

#include "bodyclassifier/PixelProbes.h"
#include "normalization/DepthMapNormalizer.h"

namespace qel::skeletonization::skeletonizer {

/// Room for the samples, or for one joint's votes, of an ordinary frame.
constexpr size_t USUAL_SAMPLE_COUNT = 3000;

/// Fills `pixels` with the user's pixels in every `step`th row and column of `mask`, row by row and
/// as pixels of the image with the probe border. Returns the step taken, which is longer for a mask
/// that is many times the size of a person.
int sampleMask(const cv::Mat& mask, int step, classification::bodyclassifier::PixelList& pixels);

/// Fills `points` with where the user's `pixels` lie in the real world, in millimetres: at the
/// origin if the sensor measured nothing there. `paddedDepth` is what `normalizer` made last.
void locatePixels(const classification::bodyclassifier::PixelList& pixels,
                  const cv::Mat& paddedDepth,
                  const utils::normalization::AbstractDepthMapNormalizer& normalizer,
                  const utils::ni::CoordConverter& converter, std::vector<cv::Point3f>& points);

/// A user's pixels on a regular grid, ready for the trees. Keeps its storage between frames.
struct UserSamples {
    /// Pads, samples and locates the images that `normalizer` made last.
    void take(const cv::Mat& normalizedDepth, const cv::Mat& normalizedMask, int step,
              const utils::normalization::AbstractDepthMapNormalizer& normalizer,
              const utils::ni::CoordConverter& converter);

    cv::Mat paddedDepth;
    classification::bodyclassifier::PixelList pixels; ///< In `paddedDepth`.
    std::vector<cv::Point3f> points; ///< Where each pixel lies in the real world, in millimetres.
};

} // namespace qel::skeletonization::skeletonizer
