#pragma once

#include "sample/BodyParts.h"
#include "sample/Settings.h"

namespace qel::sample {

struct TrainingImage {
    /// Normalised as the skeletonizers see it, inside a frame of zeros one pixel wide.
    cv::Mat_<uint16_t> depth;
    scene::Figure truth; ///< In the camera's frame.
    float scale = 1;     ///< Of the person's shape.
};

/// One labelled pixel.
struct Sample {
    int32_t image; ///< Its index in the set.
    int16_t x, y;  ///< In the image's `depth`.
    /// In the camera's frame, computed as the skeletonizers do, with all their rounding.
    cv::Point3f point;
    Bone bone;
    uint8_t cls;
};

struct TrainingSet {
    std::vector<TrainingImage> images;
    std::vector<Sample> samples; ///< In the order of their images.
};

/// `seed` is below 2^32, like that of `trainTree`.
TrainingSet renderTrainingSet(const Settings& settings, const Population& population,
                              int imageCount, uint64_t seed);

} // namespace qel::sample
