/*
 * Shares out the segments of a new frame among the known users. Segments with one candidate are
 * assigned directly, and contested ones are divided by the splitter and rebuilt as pieces, each of
 * which goes to its user or to the free list. Users who are still nearly without area may then
 * take a free segment of their shape. The rest are linked to the free segments of the last frame
 * and replace them.
 */
#include "tracking/matching/SegmentMatcher.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

/// A user who got too little takes the nearest free segment of their shape out of the list.
void matchByShape(User& user, SegmentList& freeSegments, TrackingInfo& tracking)
{
    constexpr float MAX_THIN_AREA = 16;
    constexpr double MIN_AREA_SHARE = 0.25;
    constexpr double MAX_BACKGROUND = 0.5;

    if (user.area > MAX_THIN_AREA)
        return;

    auto nearest = freeSegments.end();
    double nearestDistance = DBL_MAX;
    for (auto entry = freeSegments.begin(); entry != freeSegments.end(); ++entry) {
        const DepthSegment& segment = **entry;
        const double distance = cv::norm(segment.center - user.position);
        // All conditions are part of the search for the nearest, so a close segment of the wrong
        // shape does not hide a fitting one farther away. There is no upper limit to the distance.
        if (distance < nearestDistance && segment.area > MIN_AREA_SHARE * user.referenceArea &&
            segment.backgroundFraction < MAX_BACKGROUND && user.matchesShape(segment)) {
            nearest = entry;
            nearestDistance = distance;
        }
    }
    if (nearest != freeSegments.end()) {
        tracking.addSegmentToUser(*nearest, user.id, AssignReason::ShapeMatch);
        freeSegments.erase(nearest);
    }
}

/// Null if none of the candidates is similar.
DepthSegment* findPredecessor(const DepthSegment& segment, const SegmentList& candidates)
{
    constexpr double MAX_DISTANCE = 1000;

    DepthSegment* nearest = nullptr;
    double nearestDistance = MAX_DISTANCE;
    // A candidate is not used up by a match, so two segments may continue the same one, as after a
    // body has come apart.
    for (const SegmentPtr& candidate : candidates) {
        const double distance = segment.distance(*candidate);
        if (distance < nearestDistance && segment.isSimilar(*candidate)) {
            nearest = candidate.get();
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace

void SegmentMatcher::match(SegmentsInfo& info, TrackingInfo& tracking)
{
    SegmentList freeSegments;
    const auto giveTo = [&](int userId, const SegmentPtr& segment, AssignReason reason) {
        if (userId == 0)
            freeSegments.push_back(segment);
        else
            tracking.addSegmentToUser(segment, userId, reason);
    };

    for (const SegmentPtr& segment : info.segments) {
        if (segment->isTiny())
            continue;
        const std::vector<int>& candidates = segment->candidateUsers;
        // The only candidate may be 0, the room, and giveTo then puts the segment on the free
        // list, just as without candidates.
        if (candidates.size() <= 1)
            giveTo(candidates.empty() ? 0 : candidates[0], segment, AssignReason::SingleCandidate);
        else if (_splitter->split(*segment, info, tracking, candidates))
            segment->split = true;
        else
            freeSegments.push_back(segment);
    }
    // The builder looks for the `split` marks set in the loop above and reads the labels that the
    // splitter wrote, so it has to wait until every segment has been handled.
    for (const SegmentPtr& piece : _pieceBuilder.build(info, tracking))
        giveTo(piece->userId, piece, AssignReason::SplitPiece);

    // This comes after the pieces are given out, since they count towards what a user already has.
    for (User* user : tracking.presentUsers())
        matchByShape(*user, freeSegments, tracking);

    // `tracking.freeSegments` still holds the last frame's list here, which the search for
    // predecessors needs; it is replaced only afterwards.
    inheritHistory(freeSegments, tracking, false);
    tracking.freeSegments = std::move(freeSegments);
}

void SegmentMatcher::inheritHistory(SegmentList& segments, const TrackingInfo& tracking,
                                    bool fromUsers)
{
    constexpr size_t MAX_KEPT = 100;
    constexpr size_t MAX_FOLLOWED = 10;

    sortByPixelCount(segments);
    segments.resize(std::min(segments.size(), MAX_KEPT));
    for (size_t rank = 0; rank < segments.size(); ++rank) {
        DepthSegment& segment = *segments[rank];
        DepthSegment* predecessor = nullptr;
        // Free segments from the eleventh on fall through to a null user, so they get no
        // predecessor and are marked as new.
        if (!fromUsers && rank < MAX_FOLLOWED)
            predecessor = findPredecessor(segment, tracking.freeSegments);
        else if (const User* user = fromUsers ? tracking.user(segment.userId) : nullptr)
            predecessor = findPredecessor(segment, user->segments);

        if (predecessor)
            segment.inherit(*predecessor);
        else
            segment.isNew = true;
    }
}

} // namespace qel::segmentation_experimental
