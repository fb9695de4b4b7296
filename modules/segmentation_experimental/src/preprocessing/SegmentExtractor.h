#pragma once

#include "records/SegmentsInfo.h"

#include <vector>

namespace qel::segmentation_experimental {

/// Turns the labelled regions of a frame into `DepthSegment` records.
class SegmentExtractor {
public:
    /// Writes `camera`, `segments`, `reservedSegments` and `segmentMap`. Only the 60 largest
    /// regions become segments; the others are erased from `segmentLabels`.
    void extract(SegmentsInfo& info);

private:
    void countPixels(const SegmentsInfo& info);
    /// By label; null for a label that gets no segment.
    SegmentList makeLargestSegments() const;

    std::vector<int> _pixelCounts; ///< By label.
};

} // namespace qel::segmentation_experimental
