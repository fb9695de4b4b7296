/*
 * Decides which user, if any, a free segment belongs to. For each candidate, `chooseUser` collects
 * the users it touches directly and those it can reach behind something in front, adds users who
 * are hidden at a reachable one, and takes the nearest who also passes `acceptSegment`. Touching
 * directly only relaxes the distance limit; being reachable is required in any case. The choices
 * are all made before any is carried out. The distance and acceptance tests are free functions, so
 * that other completion steps can apply the same limits.
 */
#include "tracking/completion/SegmentAttacher.h"

#include <set>

namespace qel::segmentation_experimental {
namespace {

constexpr float MAX_SIDEWAYS = 900;
constexpr float MAX_ADJACENT_DISTANCE = 1000;

using UserIds = std::set<int>;

/// From the centre of what the user has got so far, unless that is too little to go by.
cv::Point3f offsetFromUser(const User& user, const DepthSegment& segment)
{
    // `beginFrame` sets the area to 0, so until enough segments have been added the offset is
    // taken from the user's position and not from `center`.
    return segment.center - (user.area < MIN_BODY_AREA ? user.position : user.center);
}

/// The users that the segment touches. One in front of it explains why it is cut off, and so
/// excludes the others; several in front leave the matter open.
UserIds findDirectUsers(const DepthSegment& segment)
{
    UserIds touching;
    std::vector<int> inFront;
    segment.forEachNeighbour([&](const NeighbourLink& link, const SegmentPtr& neighbour) {
        if (neighbour->userId != 0 && link.kind == NeighbourLink::Kind::InFront)
            inFront.push_back(neighbour->userId);
        else if (neighbour->userId > 0)
            touching.insert(neighbour->userId);
    });
    // If users 1 and 3 touch the segment and user 2 is in front, the result is {2}. With users 2
    // and 5 both in front it is empty, so nobody gets the wider limit for adjacent segments.
    if (inFront.empty())
        return touching;
    return inFront.size() == 1 ? UserIds{inFront.front()} : UserIds{};
}

/// The users that the segment could be joined to behind whatever lies in front of it.
UserIds findReachableUsers(const SegmentPtr& segment)
{
    // The walk follows links to whatever is in front, and then the neighbours of everything on the
    // way count. If a chair hides part of the segment and user 1 touches the chair, user 1 is
    // reachable without touching the segment.
    const SegmentList chain = walkFrom(segment, [](const NeighbourLink& link, const DepthSegment&) {
        return link.kind == NeighbourLink::Kind::InFront;
    });
    UserIds reachable;
    for (const SegmentPtr& member : chain) {
        member->forEachNeighbour([&](const NeighbourLink&, const SegmentPtr& neighbour) {
            if (neighbour->userId != 0)
                reachable.insert(neighbour->userId);
        });
    }
    return reachable;
}

/// A user who has vanished behind another may come out wherever that other one is.
void addHiddenUsers(const std::vector<User*>& users, UserIds& direct, UserIds& reachable)
{
    constexpr double HIDDEN_BELOW = 0.75;

    for (const User* user : users) {
        // With a mean area of 20, a user counts as hidden below 15, or when no segment has been
        // found at all.
        const bool hidden = user->segments.empty() || user->area < HIDDEN_BELOW * user->meanArea;
        if (!hidden || !reachable.count(user->contactUserId))
            continue;
        reachable.insert(user->id);
        // The hidden user takes over the standing of the one at `contactUserId`: direct if that
        // one is direct, and otherwise not, even if it was before. Users added here can in turn
        // bring in later ones in the list.
        if (direct.count(user->contactUserId))
            direct.insert(user->id);
        else
            direct.erase(user->id);
    }
}

void logContacts(DepthSegment& segment)
{
    segment.log.writeLine(segment.area);
    segment.forEachNeighbour([&](const NeighbourLink& link, const SegmentPtr& neighbour) {
        if (neighbour->userId > 0) {
            segment.log.writeLine(neighbour->userId, ' ', link.count, ' ', segment.borderPixels,
                                  ' ', static_cast<float>(link.count) / segment.borderPixels);
        }
    });
}

/// 0 if no user qualifies.
int chooseUser(const SegmentPtr& segment, const std::vector<User*>& users)
{
    UserIds direct = findDirectUsers(*segment);
    UserIds reachable = findReachableUsers(segment);
    addHiddenUsers(users, direct, reachable);
    logContacts(*segment);

    // Users who fail a test are not skipped early, because the log gets a line for each of them.
    // On equal distances the first user in the list, with the lowest id, wins.
    int nearest = 0;
    float nearestDistance = FLT_MAX;
    for (const User* user : users) {
        const float distance = referenceDistance(*user, *segment);
        const bool isDirect = direct.count(user->id);
        const bool isAccepted = acceptSegment(*user, *segment, isDirect);
        const bool isReachable = reachable.count(user->id);
        if (isReachable && isAccepted && distance < nearestDistance) {
            nearest = user->id;
            nearestDistance = distance;
        }
        segment->log.writeLine(user->id, ' ', distance, ' ', isDirect, ' ', isAccepted, ' ',
                               isReachable);
    }
    return nearest;
}

} // namespace

SegmentList SegmentAttacher::attach(TrackingInfo& tracking)
{
    const std::vector<User*> users = tracking.presentUsers();
    for (User* user : users) {
        if (!user->segments.empty())
            user->sortSegments();
    }

    // `addSegmentToUser` changes the ids, areas and centres that `chooseUser` reads, so the
    // choices are only collected here.
    std::vector<std::pair<SegmentPtr, int>> choices;
    SegmentList stillFree;
    SegmentList unattached;
    for (const SegmentPtr& segment : tracking.freeSegments) {
        // Discovery may have given this segment to a user already; skipping it takes it out of the
        // free list.
        if (segment->userId != 0)
            continue;
        if (segment->isAttachCandidate()) {
            if (const int userId = chooseUser(segment, users)) {
                choices.emplace_back(segment, userId);
                continue;
            }
            // No `continue` here: a candidate without a user is reported to the caller and also
            // stays free.
            unattached.push_back(segment);
        }
        stillFree.push_back(segment);
    }

    // Only now, so that no choice depends on the order of the segments.
    for (const auto& [segment, userId] : choices)
        tracking.addSegmentToUser(segment, userId, AssignReason::Attached);
    tracking.freeSegments = std::move(stillFree);
    return unattached;
}

float referenceDistance(const User& user, const DepthSegment& segment)
{
    // An offset of 600 mm sideways and 200 mm in depth gives 300 + 200 = 500. Height is ignored.
    const cv::Point3f offset = offsetFromUser(user, segment);
    return 0.5f * std::abs(offset.x) + std::abs(offset.z);
}

bool acceptSegment(const User& user, const DepthSegment& segment, bool adjacent)
{
    constexpr double MAX_GROWTH = 1.3;
    constexpr float MAX_AREA_WITHOUT_MEAN = 7;
    constexpr float NEAR_DEPTH = 270;
    constexpr float NEAR_DISTANCE = 500;

    // With a mean area of 20, user and segment together must stay below 26. While the mean is too
    // small to go by, a fixed limit on the segment alone applies.
    const bool fits = user.meanArea < MIN_BODY_AREA
                          ? segment.area < MAX_AREA_WITHOUT_MEAN
                          : segment.area + user.area < MAX_GROWTH * user.meanArea;
    const cv::Point3f offset = offsetFromUser(user, segment);
    const float distance = referenceDistance(user, segment);
    // Depth has its own, tighter limit: 800 mm sideways and 50 mm in depth give 450 and pass,
    // whereas 300 mm straight behind gives only 300 but fails. The latter is accepted only if
    // `adjacent`.
    const bool near = std::abs(offset.x) < MAX_SIDEWAYS && std::abs(offset.z) < NEAR_DEPTH &&
                      distance < NEAR_DISTANCE;
    return fits && (near || (adjacent && distance < MAX_ADJACENT_DISTANCE));
}

bool isFarSideways(const User& user, const DepthSegment& segment)
{
    // Both limits must be exceeded: 1000 mm sideways with 600 mm in depth gives 1100 and is far,
    // but with 400 mm in depth it gives 900 and is not.
    return std::abs(offsetFromUser(user, segment).x) > MAX_SIDEWAYS &&
           referenceDistance(user, segment) > MAX_ADJACENT_DISTANCE;
}

cv::Vec3b userColour(int userId)
{
    constexpr int WHITE = 0b111;

    // Each of the three low bits switches one channel: id 5 is 101 in binary and gives {255, 0,
    // 255}. Id 7 and everything outside 1 to 7 come out white.
    const int bits = userId > 0 && userId <= WHITE ? userId : WHITE;
    const auto channel = [bits](int bit) -> uint8_t { return bits >> bit & 1 ? 255 : 0; };
    return {channel(0), channel(1), channel(2)};
}

} // namespace qel::segmentation_experimental
