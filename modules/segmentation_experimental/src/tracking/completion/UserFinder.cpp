/*
 * Gives a new body to present users who hold no segment. For each of them, find passes every free
 * segment to consider, which keeps the nearest fitting choice in a Body that starts empty and at
 * the distance limit. The chosen segments are assigned before the next user is served, so earlier
 * users choose first. The free list is thinned out once, at the end.
 */
#include "tracking/completion/UserFinder.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

constexpr float MAX_DISTANCE = 3000;

// In multiples of the user's mean area.
constexpr double MIN_SINGLE_AREA = 0.3;
constexpr double MIN_PAIR_AREA = 0.7;
constexpr double MAX_AREA = 1.5;

struct Body {
    SegmentList segments;
    float distance = MAX_DISTANCE;
};

bool isAvailable(const DepthSegment& segment)
{
    constexpr double MAX_BACKGROUND = 0.1;

    return segment.userId == 0 && segment.id > 0 && segment.backgroundFraction < MAX_BACKGROUND &&
           segment.isLarge();
}

float distanceOf(const DepthSegment& segment, const User& user)
{
    return static_cast<float>(cv::norm(segment.center - user.position));
}

// The two parts must add up to about one body, and neither may be much smaller than the other. For
// a mean area of 1, parts of 0.5 and 0.4 pass with a ratio of 0.8, while 0.7 and 0.3 fail with
// 0.43.
bool areHalvesOf(const User& user, const DepthSegment& a, const DepthSegment& b)
{
    constexpr double MIN_RATIO = 0.6;

    const float area = a.area + b.area;
    return area > MIN_PAIR_AREA * user.meanArea && area < MAX_AREA * user.meanArea &&
           std::min(a.area, b.area) > MIN_RATIO * std::max(a.area, b.area);
}

/// Replaces `best` by the segment, with its other half if it has one, if that is nearer.
void consider(const SegmentPtr& segment, const User& user, Body& best)
{
    segment->log.writeLine("l-id: ", segment->id, ' ', segment->backgroundFraction, ' ',
                           segment->area, ' ', user.meanArea, ' ', segment->isLarge());
    if (!isAvailable(*segment))
        return;
    const float distance = distanceOf(*segment, user);
    segment->log.writeLine("l-dist: ", distance);
    if (segment->area < MIN_SINGLE_AREA * user.meanArea ||
        segment->area > MAX_AREA * user.meanArea || distance > MAX_DISTANCE)
        return;

    segment->forEachNeighbour([&](const NeighbourLink&, const SegmentPtr& partner) {
        // Partners come from the neighbour links and not from the free list, so they need the same
        // check as the segment itself.
        if (!isAvailable(*partner) || !areHalvesOf(user, *segment, *partner))
            return;
        const float partnerDistance = distanceOf(*partner, user);
        const float pairDistance = std::min(distance, partnerDistance);
        if (partnerDistance <= MAX_DISTANCE && pairDistance < best.distance)
            best = {{segment, partner}, pairDistance};
    });
    // The comparison is strict, so a pair wins over its own nearer half: with parts at 1000 and
    // 1200 the pair is stored at 1000, which the single segment then does not beat.
    if (distance < best.distance)
        best = {{segment}, distance};
}

} // namespace

void UserFinder::find(TrackingInfo& tracking)
{
    SegmentList& freeSegments = tracking.freeSegments;
    for (const User* user : tracking.presentUsers()) {
        if (!user->segments.empty())
            continue;
        Body best;
        for (const SegmentPtr& segment : freeSegments)
            consider(segment, *user, best);
        for (const SegmentPtr& segment : best.segments)
            tracking.addSegmentToUser(segment, user->id, AssignReason::FoundAgain);
    }

    const auto isAssigned = [](const SegmentPtr& segment) { return segment->assigned; };
    freeSegments.erase(std::remove_if(freeSegments.begin(), freeSegments.end(), isAssigned),
                       freeSegments.end());
}

} // namespace qel::segmentation_experimental
