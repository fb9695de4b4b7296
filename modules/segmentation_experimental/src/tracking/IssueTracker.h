#pragma once

#include "tracking/TrackingInfo.h"

#include <deque>

namespace qel::segmentation_experimental {

/// Decides which users are occluded or touch a border. A flag changes only when three frames in a
/// row agree, so that it does not flicker.
class IssueTracker {
public:
    /// Writes `occluded` and `borders` of every user.
    void update(TrackingInfo& tracking);

    /// The next user with this id starts without a past.
    void forget(int userId) { _recentShares[userId].clear(); }

private:
    /// The length of a user's contacts of each kind, divided by their pixel count.
    struct Shares {
        float occlusion = 0;
        float left = 0;
        float right = 0;
        float top = 0;
    };

    static Shares measure(const User& user);
    static void updateFlags(User& user, const std::deque<Shares>& recent);

    PerUser<std::deque<Shares>> _recentShares;
};

} // namespace qel::segmentation_experimental
