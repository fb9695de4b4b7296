#pragma once

#include "tracking/matching/Splitter.h"

namespace qel::segmentation_experimental {

/// Cuts a segment along columns, for people who stand side by side: each cut lies between where two
/// users met in the frame before and the nearest dip in the segment's outline.
/// It knows nothing of background, so the matcher prefers `SuperpixelSplitter`.
class XUserSplitter : public Splitter {
public:
    bool split(const DepthSegment& segment, const SegmentsInfo& info, TrackingInfo& tracking,
               const std::vector<int>& candidates) override;
};

} // namespace qel::segmentation_experimental
