#pragma once

#include "tracking/TrackingInfo.h"

#include <vector>

namespace qel::segmentation_experimental {

/// Divides a segment on which several users, or a user and the room, have come together.
class Splitter {
public:
    virtual ~Splitter() = default;

    /// Writes a user id, or 0, into `tracking.labels` at each pixel of the segment. `candidates`
    /// are slots of the user table that are not empty. False if nothing was written.
    virtual bool split(const DepthSegment& segment, const SegmentsInfo& info,
                       TrackingInfo& tracking, const std::vector<int>& candidates) = 0;
};

} // namespace qel::segmentation_experimental
