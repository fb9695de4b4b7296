#pragma once

#include "tracking/TrackingInfo.h"

namespace qel::segmentation_experimental {

/// Finds users again who have lost all their segments, as after a gap in the frames.
struct UserFinder {
    /// Each such user takes the nearest large free segment, or pair of touching ones, that has
    /// about their usual area and lies within 3 m. Every assigned segment then leaves the free
    /// list.
    static void find(TrackingInfo& tracking);
};

} // namespace qel::segmentation_experimental
