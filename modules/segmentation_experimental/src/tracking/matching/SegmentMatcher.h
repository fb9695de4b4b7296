#pragma once

#include "tracking/matching/SplitPieceBuilder.h"
#include "tracking/matching/SuperpixelSplitter.h"

#include <memory>

namespace qel::segmentation_experimental {

/// Continues the known users into a new frame.
class SegmentMatcher {
public:
    /// Gives each segment to its `candidateUsers`, in pieces if there are several. What is left
    /// replaces `tracking.freeSegments`, after it has inherited from them.
    void match(SegmentsInfo& info, TrackingInfo& tracking);

    /// Keeps the 100 largest of `segments`, and lets each continue the nearest similar segment:
    /// one of its own user's if `fromUsers`, or else, for the ten largest, a free one.
    static void inheritHistory(SegmentList& segments, const TrackingInfo& tracking, bool fromUsers);

private:
    const std::unique_ptr<Splitter> _splitter = std::make_unique<SuperpixelSplitter>();
    SplitPieceBuilder _pieceBuilder;
};

} // namespace qel::segmentation_experimental
