/*
 * Decides which users each segment may belong to, from the distances between its superpixels and
 * the points of the present users. For every segment the old record is reset, measure adds the
 * figures of one user after the other, and chooseCandidates reads the result. An entry of 0 in the
 * candidates stands for the room.
 */
#include "tracking/matching/SuperpixelIntersector.h"

#include "Fatal.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

/// A superpixel nearer than this to a user may be theirs. Squared, like all distances here.
constexpr float COVERED_DISTANCE = 200 * 200;
// Has to be larger than COVERED_DISTANCE, so that a segment which was not measured gets no
// candidates.
constexpr float NO_DISTANCE = 99999;

constexpr double MIN_COVERED_FRACTION = 0.01;
constexpr double WHOLLY_COVERED = 0.99;
constexpr double MAX_BACKGROUND = 0.3;

void measure(DepthSegment& segment, int userId, const Indexator& index)
{
    IntersectionRecord& record = segment.intersection;
    IntersectionRecord::Overlap& overlap = record.users[userId];
    for (SuperpixelRecord& superpixel : segment.superpixels) {
        const float distance = index.distanceToUser(superpixel.center, userId);
        superpixel.userDistance[userId] = distance;
        overlap.largestDistance = std::max(overlap.largestDistance, distance);
        overlap.coveredCount += distance < COVERED_DISTANCE;
        // Within its own diagonal of one of the user's points, a superpixel touches the user.
        if (distance < 2 * superpixel.area)
            record.nearestDistance = std::min(record.nearestDistance, distance);
    }
    overlap.coveredFraction = static_cast<float>(overlap.coveredCount) / segment.superpixels.size();

    // The best user is the one whose distance to the segment's farthest superpixel is smallest. On
    // a tie the user measured first stays.
    if (overlap.largestDistance < record.bestLargestDistance) {
        record.bestLargestDistance = overlap.largestDistance;
        record.bestUser = userId;
    }
}

std::vector<int> chooseCandidates(const DepthSegment& segment)
{
    const IntersectionRecord& record = segment.intersection;
    // Even the farthest superpixel is near this one user, so the whole segment is theirs and no
    // split is needed.
    if (record.bestLargestDistance < COVERED_DISTANCE &&
        segment.backgroundFraction < MAX_BACKGROUND)
        return {record.bestUser};
    if (record.nearestDistance >= COVERED_DISTANCE)
        return {};

    std::vector<int> candidates;
    float covered = 0;
    for (int userId = 1; userId <= MAX_USER_ID; ++userId) {
        const float fraction = record.users[userId].coveredFraction;
        if (fraction > MIN_COVERED_FRACTION) {
            candidates.push_back(userId);
            covered += fraction;
        }
    }
    // Shares of 0.7 and 0.2 leave a tenth uncovered, so the room becomes a candidate too. The
    // shares are simply added, so superpixels near two users count twice: 0.6 and 0.5 make 1.1,
    // and the room is left out unless the background is large.
    if (covered < WHOLLY_COVERED || segment.backgroundFraction > MAX_BACKGROUND)
        candidates.push_back(0);
    return candidates;
}

} // namespace

void SuperpixelIntersector::intersect(SegmentsInfo& info, const TrackingInfo& tracking)
{
    if (info.superpixelLabels.empty())
        exitWithError("SuperpixelIntersector::Empty pixmap");

    const std::vector<User*> users = tracking.presentUsers();
    for (const SegmentPtr& segment : info.segments) {
        segment->intersection = {{}, NO_DISTANCE, NO_DISTANCE};
        // Without superpixels a segment would seem to lie wholly on every user.
        if (!segment->superpixels.empty()) {
            for (const User* user : users)
                measure(*segment, user->id, tracking.pointIndex);
        }
        segment->candidateUsers = chooseCandidates(*segment);
    }
}

} // namespace qel::segmentation_experimental
