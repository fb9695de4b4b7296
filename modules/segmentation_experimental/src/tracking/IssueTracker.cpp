/*
 * Turns the contacts of each user's segments into occlusion and border flags. Every update
 * measures the present users, keeps their latest three results by user id and derives the flags
 * from those. The segments, their neighbour links and the pixel counts must therefore be up to
 * date beforehand. An absent user's history stands still until they return or are forgotten.
 */
#include "tracking/IssueTracker.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

constexpr size_t FRAMES = 3;
constexpr double OCCLUSION_THRESHOLD = 0.02;
constexpr double BORDER_THRESHOLD = 0.002;

} // namespace

void IssueTracker::update(TrackingInfo& tracking)
{
    for (User* user : tracking.presentUsers()) {
        std::deque<Shares>& recent = _recentShares[user->id];
        recent.push_back(measure(*user));
        if (recent.size() > FRAMES)
            recent.pop_front();
        updateFlags(*user, recent);
    }
}

IssueTracker::Shares IssueTracker::measure(const User& user)
{
    Shares shares;
    for (const SegmentPtr& segment : user.segments) {
        segment->forEachNeighbour([&](const NeighbourLink& link, const SegmentPtr& neighbour) {
            // Dividing by the user's size makes near and far users comparable: a contact of 30 on
            // 1000 pixels is a share of 0.03.
            const float share = static_cast<float>(link.count) / user.pixelCount;
            const int other = neighbour->userId;
            if (other == LEFT_BORDER)
                shares.left += share;
            else if (other == RIGHT_BORDER)
                shares.right += share;
            else if (other == TOP_BORDER)
                shares.top += share;
            else if (other >= 0 && other != user.id && link.kind == NeighbourLink::Kind::InFront)
                shares.occlusion += share;
        });
    }
    return shares;
}

void IssueTracker::updateFlags(User& user, const std::deque<Shares>& recent)
{
    const auto debounce = [&](bool& flag, float Shares::*share, double threshold) {
        const size_t above = std::count_if(recent.begin(), recent.end(), [&](const Shares& shares) {
            return shares.*share > threshold;
        });
        // Shares of 0.03, 0.01 and 0.03 against 0.02 give two above, which leaves the flag as it
        // was. With fewer than three results a flag cannot be raised.
        flag = above == FRAMES || (flag && above > 0);
    };
    debounce(user.occluded, &Shares::occlusion, OCCLUSION_THRESHOLD);
    debounce(user.borders.left, &Shares::left, BORDER_THRESHOLD);
    debounce(user.borders.right, &Shares::right, BORDER_THRESHOLD);
    debounce(user.borders.top, &Shares::top, BORDER_THRESHOLD);
}

} // namespace qel::segmentation_experimental
