#pragma once

#include "tracking/TrackingInfo.h"

namespace qel::segmentation_experimental {

/// The free segments of human size whose `stats` show enough motion, for long enough, to start a
/// user. Keeps their `candidateFrames` and `moveFrames`.
SegmentList selectUsers(const SegmentsInfo& info, const TrackingInfo& tracking);

} // namespace qel::segmentation_experimental
