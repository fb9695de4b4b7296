#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace qel::scene {

/// Independent normal errors of deviation `constantMm` + `quadratic` * depth^2. The default is a
/// triangulating sensor's: 6 mm at 2 m, 24 mm at 4 m.
struct Noise {
    float constantMm = 0;
    float quadratic = 1.5e-6f; ///< Per millimetre.
};

/// A copy of `depth` (CV_16U) with noise. Exactly the pixels that were 0 are 0 in it.
cv::Mat withNoise(const cv::Mat& depth, uint64_t seed, const Noise& noise = {});

/// A generator whose sequence is unrelated to that of any other seed, neighbouring ones included.
cv::RNG seededRng(uint64_t seed);

} // namespace qel::scene
