#pragma once

#include "tracking/IssueTracker.h"
#include "tracking/NeighbourFinder.h"
#include "tracking/TrackingInfo.h"
#include "tracking/discovery/LabelHistory.h"
#include "tracking/matching/SegmentMatcher.h"
#include "tracking/matching/SuperpixelIntersector.h"

namespace qel::segmentation_experimental {

/// Turns each frame's segments into users with lasting ids.
class SegmentTracker {
public:
    /// Paints `TrackingInfo::labels` and leaves a copy of the user table in `users`.
    /// `TrackingInfo::pointIndex` must be rebuilt between two calls.
    void track(SegmentsInfo& info, std::vector<UserPtr>& users);

    /// Forgets all users.
    void reset();

    TrackingInfo& trackingInfo() { return _tracking; }

private:
    void discoverUsers(const SegmentsInfo& info);
    void admit(const SegmentPtr& segment, AssignReason reason);
    void completeUsers();
    void dropImplausibleUsers();

    const std::unique_ptr<Intersector> _intersector = std::make_unique<SuperpixelIntersector>();
    SegmentMatcher _matcher;
    NeighbourFinder _neighbourFinder;
    LabelHistory _labelHistory;
    IssueTracker _issueTracker;
    TrackingInfo _tracking;
};

} // namespace qel::segmentation_experimental
