#pragma once

#include "preprocessing/DSUFloodFiller.h"
#include "records/SegmentsInfo.h"

#include <vector>

namespace qel::segmentation_experimental {

/// Cuts the working depth into regions of continuous depth.
class DepthMapPreprocessor {
public:
    virtual ~DepthMapPreprocessor() = default;

    /// Writes `segmentLabels` and `segmentCount`. False if no depth has ever been seen.
    virtual bool process(SegmentsInfo& info) = 0;
};

/// Whether two adjacent pixels lie on one surface: they are a few levels or millimetres apart.
struct DepthContinuity {
    static constexpr int LEVEL_STEP = 4;
    static constexpr int DEPTH_STEP = 40;

    bool operator()(cv::Point a, cv::Point b) const
    {
        return std::abs(depth(a) - depth(b)) < DEPTH_STEP ||
               std::abs(levels(a) - levels(b)) < LEVEL_STEP;
    }

    const cv::Mat1w& levels;
    const cv::Mat1w& depth;
};

/// Measures depth steps in levels, which widen with distance as the sensor's resolution falls.
class FastDepthMapPreprocessor : public DepthMapPreprocessor {
public:
    bool process(SegmentsInfo& info) override;

    /// Writes `depthLevels`, `depthToLevel` and `levelMap`. A time-of-flight camera gets a fixed
    /// table up to 5 m. For any other, the levels are the distinct depths seen so far, which for a
    /// structured-light camera are its disparity steps.
    void quantizeDepth(SegmentsInfo& info);

private:
    void buildFixedLevels(SegmentsInfo& info) const;
    bool noteDepths(const cv::Mat1w& depth);
    void buildAdaptiveLevels(SegmentsInfo& info) const;

    int _maxDepth = 5000; ///< The last depth that the tables cover.
    std::vector<uint8_t> _seenDepths = std::vector<uint8_t>(_maxDepth + 1);
    DSUFloodFiller _floodFiller;
};

/// A mouse callback for a window that shows the `cv::Mat1w` at `image` enlarged four times.
void printDepthAtClick(int event, int x, int y, int flags, void* image);

} // namespace qel::segmentation_experimental
