#pragma once

#include "preprocessing/DSUFloodFiller.h"
#include "tracking/TrackingInfo.h"

namespace qel::segmentation_experimental {

/// Makes a segment of each connected part that a splitter gave to one user, or to nobody.
class SplitPieceBuilder {
public:
    /// Returns the pieces of all segments marked `split`, each with its `userId`. They enter
    /// `segmentMap` under new ids and take the place of those segments in `segmentLabels`.
    SegmentList build(SegmentsInfo& info, const TrackingInfo& tracking);

private:
    int labelPieces(const SegmentsInfo& info, const cv::Mat1w& userLabels);

    DSUFloodFiller _floodFiller;
    cv::Mat1b _splitMask;
    cv::Mat1w _pieceLabels; ///< From 1; 0 outside the split segments.
};

} // namespace qel::segmentation_experimental
