#pragma once

#include "tracking/TrackingInfo.h"

namespace qel::segmentation_experimental {

/// Finds which users of the frame before each segment may belong to.
class Intersector {
public:
    virtual ~Intersector() = default;

    /// Writes `candidateUsers` and `intersection` of each of `info.segments`.
    virtual void intersect(SegmentsInfo& info, const TrackingInfo& tracking) = 0;
};

/// Judges by the distances of a segment's superpixels to the users' points, and leaves these in
/// `SuperpixelRecord::userDistance`.
class SuperpixelIntersector : public Intersector {
public:
    void intersect(SegmentsInfo& info, const TrackingInfo& tracking) override;
};

} // namespace qel::segmentation_experimental
