#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace qel::segmentation {

/// Shows in the window "de" where the depth (millimetres) changes by more than 100 between pixels.
void showDepthEdges(const cv::Mat_<short>& depth);

/// What `showTopViewTest` carries from one frame to the next.
struct TopViewMemory {
    float bestScore = 0;         ///< Of the previous frame.
    std::vector<int> wallDepths; ///< By image column: the farthest its first upright surface was.
};

/// Shows in the window "test" the upright surfaces up to `maxDepth`, by image column and depth.
/// A dot marks each column's wall, coloured by the number of pixels in front of it.
void showTopViewTest(const cv::Mat_<short>& depth, int maxDepth, TopViewMemory& memory);

} // namespace qel::segmentation
