#pragma once

#include "tracking/TrackingInfo.h"

namespace qel::segmentation_experimental {

/// Makes each user hang together.
struct UserCleaner {
    /// Takes from each user the segments that are far from their largest one or not connected to
    /// it, and returns these. Pieces of a split go to the user whose surface they continue.
    /// A user's `area`, `center` and `pixelCount` go on counting what they lose here.
    static SegmentList clean(TrackingInfo& tracking);
};

} // namespace qel::segmentation_experimental
