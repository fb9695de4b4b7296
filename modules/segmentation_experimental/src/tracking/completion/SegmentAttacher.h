#pragma once

#include "tracking/TrackingInfo.h"

namespace qel::segmentation_experimental {

/// Gives users the parts of them that have just come into view.
struct SegmentAttacher {
    /// A free segment goes to the nearest user who accepts it and who touches it, or touches
    /// whatever lies in front of it. Returns the candidates that found no user; they stay free.
    static SegmentList attach(TrackingInfo& tracking);
};

/// Millimetres across the floor between a segment and the user's centre, sideways counting half.
float referenceDistance(const User& user, const DepthSegment& segment);

/// Whether the segment is near enough to the user, and small enough not to make them outgrow their
/// usual area. One that is `adjacent` to the user may be farther away.
bool acceptSegment(const User& user, const DepthSegment& segment, bool adjacent);

bool isFarSideways(const User& user, const DepthSegment& segment);

/// For debug pictures: a primary or mixed colour for each user, and white for nobody.
cv::Vec3b userColour(int userId);

} // namespace qel::segmentation_experimental
