#pragma once

#include "records/SegmentsInfo.h"

#include <vector>

namespace qel::segmentation_experimental {

struct SuperpixelCentroid {
    cv::Point3f center; ///< Mean real-world point; stale without pixels.
    int pixelCount = 0;
};

struct SuperpixelInfo {
    std::vector<SuperpixelCentroid> centroids; ///< By label; entry 0 holds no superpixel.
    cv::Mat1w labels;                          ///< 0 where there is no depth.
};

/// Over-segments the working depth into small patches that do not cross depth edges.
class SuperpixelProcessor {
public:
    virtual ~SuperpixelProcessor() = default;

    /// Reads only `workingDepth` and `params`, so other steps may write to `info` meanwhile.
    virtual void process(const SegmentsInfo& info, SuperpixelInfo& superpixels) = 0;
};

/// Simple linear iterative clustering of the real-world points: one cluster for each 4 x 4 block,
/// and two rounds in which each pixel chooses among the four clusters around it.
class FastSLICPreprocessor : public SuperpixelProcessor {
public:
    void process(const SegmentsInfo& info, SuperpixelInfo& superpixels) override;
};

} // namespace qel::segmentation_experimental
