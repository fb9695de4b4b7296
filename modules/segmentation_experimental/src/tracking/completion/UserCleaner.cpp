/*
 * Corrects what each user holds once segments have been attached. Every other segment of a user is
 * measured against the main one, the first after sorting: it is handed to a neighbouring user
 * whose surface it fits better, kept if it is connected and not far away, or else dropped. Then
 * small free pieces that sit in a user's surface are given to that user. The second step comes
 * last, so that it sees the owners as the first has left them.
 */
#include "tracking/completion/UserCleaner.h"

#include "tracking/completion/SegmentAttacher.h"

#include <algorithm>
#include <optional>

namespace qel::segmentation_experimental {
namespace {

/// Across a mean depth step of fewer millimetres than this, two segments are one surface.
constexpr float SAME_SURFACE = 50;

/// The smallest depth steps from a segment to its own user and to any other.
struct Steps {
    // Empty if the segment does not touch its owner, which `moveOver` treats differently from a
    // large step.
    std::optional<float> toOwner;
    float toOther = FLT_MAX;
    int otherId = 0;
};

Steps findSmallestSteps(const DepthSegment& segment, int ownerId)
{
    Steps steps;
    segment.forEachNeighbour([&](const NeighbourLink& link, const SegmentPtr& neighbour) {
        const float step = std::abs(link.meanStep);
        // The owner is tested first, so `otherId` can never be the owner's id. It stays 0 if no
        // other user touches the segment.
        if (neighbour->userId == ownerId) {
            steps.toOwner = std::min(step, steps.toOwner.value_or(FLT_MAX));
        } else if (neighbour->userId > 0 && step < steps.toOther) {
            steps.toOther = step;
            steps.otherId = neighbour->userId;
        }
    });
    return steps;
}

void logMain(DepthSegment& main, const User& user)
{
    constexpr float SMALL_AREA = 2;

    main.log.writeLine("main ", main.id, " (", user.meanArea, ") ", user.area);
    main.forEachNeighbour([&](const NeighbourLink& link, const SegmentPtr& neighbour) {
        if (neighbour->area <= SMALL_AREA && link.kind != NeighbourLink::Kind::Behind)
            main.log.writeLine("v ", neighbour->id);
    });
}

void logSteps(DepthSegment& segment, int ownerId, const Steps& steps)
{
    Logger& log = segment.log;
    log.buffer << "r: " << ownerId << ' ' << steps.otherId << ' ';
    if (steps.toOwner)
        log.buffer << " [" << *steps.toOwner << "] ";
    if (steps.otherId != 0)
        log.buffer << steps.toOther;
    log.writeLine(" (", segment.id, ") ", segment.area, ' ');
}

/// Hands a piece to another user whose surface it continues better than its owner's.
bool moveOver(const SegmentPtr& segment, int ownerId, TrackingInfo& tracking)
{
    constexpr float MAX_CONTESTED_AREA = 15;

    const Steps steps = findSmallestSteps(*segment, ownerId);
    logSteps(*segment, ownerId, steps);

    // `otherId` 0 gives null here, so a segment that touches no other user stays.
    const User* other = tracking.user(steps.otherId);
    if (!segment->split || !other || steps.toOther >= SAME_SURFACE)
        return false;
    // A piece that still touches its owner moves only if the other step is strictly smaller and
    // its area is below 15. With steps of 40 to the owner and 20 to the other, an area of 10 may
    // move and one of 15 may not. A piece that does not touch its owner has no such size limit.
    if (steps.toOwner && (*steps.toOwner <= steps.toOther || segment->area >= MAX_CONTESTED_AREA))
        return false;
    if (!acceptSegment(*other, *segment, true))
        return false;
    // This appends to the other user's list, never to the one that `cleanUser` is looping over. On
    // true the caller must leave the segment out of the old owner's list.
    tracking.addSegmentToUser(segment, other->id, AssignReason::MovedOver);
    return true;
}

void cleanUser(User& user, TrackingInfo& tracking, SegmentList& dropped)
{
    // The user must have at least one segment, or `front` would be undefined; `clean` checks this.
    user.sortSegments();
    const SegmentPtr main = user.segments.front();
    logMain(*main, user);

    // Whatever lies in front of the user may hide a connection.
    const SegmentList connected =
        walkFrom(main, [&](const NeighbourLink& link, const DepthSegment& next) {
            return next.userId == user.id || link.kind == NeighbourLink::Kind::InFront ||
                   next.center.z < main->center.z;
        });

    SegmentList kept{main};
    for (const SegmentPtr& segment : user.segments) {
        if (segment == main || moveOver(segment, user.id, tracking))
            continue;
        // Distance overrides connection: a far segment is dropped even if the walk reached it.
        const bool far = segment->isFarFrom(*main);
        if (!far && std::count(connected.begin(), connected.end(), segment)) {
            kept.push_back(segment);
            continue;
        }
        segment->log.writeLine(far ? "trash like" : "!seg->visit");
        tracking.eraseSegment(*segment);
        dropped.push_back(segment);
    }
    user.segments = std::move(kept);
}

/// The user in whose surface the segment is a small hole left by the splitter, or 0.
int enclosingUser(const DepthSegment& segment)
{
    constexpr float MAX_AREA = 3;
    constexpr double MIN_CONTACT_PER_PIXEL = 0.3;

    if (!segment.split || segment.area > MAX_AREA || segment.neighbours.size() != 1)
        return 0;
    // The link does not own its segment, so `lock` may give null, which counts as not enclosed. A
    // piece of 100 pixels needs more than 30 contacts with its only neighbour.
    const NeighbourLink& link = segment.neighbours.front();
    const SegmentPtr neighbour = link.segment.lock();
    const bool enclosed = neighbour && neighbour->userId > 0 &&
                          std::abs(link.meanStep) < SAME_SURFACE &&
                          link.count > MIN_CONTACT_PER_PIXEL * segment.pixelCount;
    return enclosed ? neighbour->userId : 0;
}

} // namespace

SegmentList UserCleaner::clean(TrackingInfo& tracking)
{
    SegmentList dropped;
    for (User* user : tracking.presentUsers()) {
        // Users without segments this frame are skipped, because `cleanUser` needs a main segment.
        if (!user->segments.empty())
            cleanUser(*user, tracking, dropped);
    }

    SegmentList stillFree;
    for (const SegmentPtr& segment : tracking.freeSegments) {
        if (const int userId = enclosingUser(*segment))
            tracking.addSegmentToUser(segment, userId, AssignReason::SmallPiece);
        else
            stillFree.push_back(segment);
    }
    tracking.freeSegments = std::move(stillFree);
    // Dropped segments go only to the caller; they are not put back into `freeSegments`.
    return dropped;
}

} // namespace qel::segmentation_experimental
