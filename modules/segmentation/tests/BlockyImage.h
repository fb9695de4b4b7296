#pragma once

#include <opencv2/core.hpp>

namespace qel::segmentation::testing {

/// `blocks` blocks of random place, of sides up to `largestSide` and of random depth, some empty,
/// some close enough in depth to join: ragged components, each of many runs.
inline cv::Mat_<short> blockyImage(cv::RNG& rng, cv::Size size, int blocks, int largestSide)
{
    const short depths[] = {0, 0, 1000, 1050, 1099, 1150, 1300, 2000, 2080};
    cv::Mat_<short> image(size, short{0});
    for (int i = 0; i < blocks; ++i) {
        const cv::Rect block(rng.uniform(0, size.width), rng.uniform(0, size.height),
                             rng.uniform(1, largestSide), rng.uniform(1, largestSide));
        image(block & cv::Rect({}, size)) = depths[rng.uniform(0, 9)];
    }
    return image;
}

} // namespace qel::segmentation::testing
