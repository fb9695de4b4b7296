/*
 * Keeps the user table and the label and depth images of two successive frames. `beginFrame` has
 * to come first in each frame: it shifts the images and empties the users, which `createUser` and
 * `addSegmentToUser` then fill again while painting `labels`. A user's id is its index in `users`,
 * so slots are set to null rather than erased. A user without pixels stays in the table and can be
 * found again by position.
 */
#include "tracking/TrackingInfo.h"

#include <utility>

namespace qel::segmentation_experimental {
namespace {

/// Turns `current` into `previous`, which is blank if the size has changed, and blanks `current`.
void advance(cv::Mat1w& current, cv::Mat1w& previous, cv::Size size)
{
    // Swapping reuses the two buffers instead of allocating. After a change of size the old image
    // is replaced by zeros, so that both frames can be read at the same pixel coordinates.
    cv::swap(current, previous);
    if (previous.size() != size)
        previous = cv::Mat1w(size, 0);
    current.create(size);
    current = 0;
}

bool areClose(int depth, int otherDepth, int limit)
{
    return depth != 0 && otherDepth != 0 && std::abs(depth - otherDepth) < limit;
}

} // namespace

void TrackingInfo::beginFrame(const SegmentsInfo& info)
{
    advance(labels, prevLabels, info.workingDepth.size());
    advance(depth, prevDepth, info.workingDepth.size());
    info.workingDepth.copyTo(depth);

    // The placeholder takes up slot 0, so that real ids start at 1 and 0 can mean nobody.
    if (users.empty())
        users.push_back(std::make_shared<User>());
    for (User* user : presentUsers()) {
        // The count moves over before it is cleared: 500 pixels become a `prevPixelCount` of 500
        // and a `pixelCount` of 0. The centre is not cleared; the first segment added overwrites
        // it.
        user->prevPixelCount = std::exchange(user->pixelCount, 0);
        user->area = 0;
        user->previous = *user;
        user->segments.clear();
    }
}

void TrackingInfo::reset()
{
    users.clear();
    for (cv::Mat1w* image : {&labels, &prevLabels, &depth, &prevDepth})
        image->setTo(0);
}

User* TrackingInfo::user(int userId) const
{
    return userId > 0 && userId < static_cast<int>(users.size()) ? users[userId].get() : nullptr;
}

std::vector<User*> TrackingInfo::presentUsers() const
{
    // The pointers are a snapshot that does not own the users, and one goes stale if its user is
    // removed and nothing else holds it.
    std::vector<User*> present;
    for (int userId = 1; userId <= MAX_USER_ID; ++userId) {
        if (User* found = user(userId))
            present.push_back(found);
    }
    return present;
}

bool TrackingInfo::hasPixels(int userId) const
{
    const User* found = user(userId);
    return found && (found->prevPixelCount > 0 || found->pixelCount > 0);
}

int TrackingInfo::findLostUser(const cv::Point3f& point) const
{
    constexpr double MAX_DISTANCE = 2000;

    int nearest = 0;
    double nearestDistance = MAX_DISTANCE;
    for (const User* user : presentUsers()) {
        const double distance = cv::norm(user->position - point);
        // A user counts as lost only after a whole frame without pixels. With 500 pixels in the
        // last frame and none yet in this one, `hasPixels` is still true; one frame later both
        // counts are 0. On equal distances the lower id wins.
        if (!hasPixels(user->id) && distance < nearestDistance) {
            nearest = user->id;
            nearestDistance = distance;
        }
    }
    return nearest;
}

int TrackingInfo::freeId() const
{
    // With slots 0 to 4 and ids 1 and 3 free, this gives 3; with none free it gives 5, if that is
    // within `MAX_USER_ID`. An empty table gives 0, so no user can be created before `beginFrame`
    // has added the placeholder.
    const auto slots = static_cast<int>(users.size());
    for (int userId = slots - 1; userId > 0; --userId) {
        if (!users[userId])
            return userId;
    }
    return slots <= MAX_USER_ID ? slots : 0;
}

void TrackingInfo::createUser(const SegmentPtr& segment, AssignReason reason)
{
    const int userId = freeId();
    if (userId == 0) {
        segment->candidateFrames = segment->moveFrames = segment->contourHits = 0;
        return;
    }

    // The id has to be set before painting, since `paintSegment` writes the segment's own
    // `userId`.
    segment->userId = userId;
    segment->assignReason = reason;
    segment->assigned = true;
    paintSegment(*segment);

    auto created = std::make_shared<User>();
    created->id = userId;
    created->pixelCount = segment->size();
    created->area = segment->area;
    created->center = created->position = segment->center;
    created->segments = {segment};
    // Grows the table by one slot for a new id; the maximum keeps it from shrinking when a lower
    // id is reused.
    users.resize(std::max<size_t>(users.size(), userId + 1));
    users[userId] = std::move(created);
}

void TrackingInfo::addSegmentToUser(const SegmentPtr& segment, int userId, AssignReason reason,
                                    bool paint)
{
    User* owner = user(userId);
    if (!owner)
        return;

    segment->userId = userId;
    segment->assignReason = reason;
    segment->assigned = true;
    segment->isNew = false;
    if (paint)
        paintSegment(*segment);

    // The centre is a mean weighted by pixels: 100 pixels at x = 0 and 300 more at x = 400 give x
    // = 300. Without pixels so far, the centre still dates from an earlier frame and is replaced.
    // Lists that already hold the segment, such as `freeSegments`, are left for the caller to
    // rebuild.
    const int added = segment->size();
    if (const int before = owner->pixelCount) {
        owner->center = (segment->center * added + owner->center * before) / (before + added);
        owner->area += segment->area;
    } else {
        owner->center = segment->center;
        owner->area = segment->area;
    }
    owner->pixelCount += added;
    owner->segments.push_back(segment);
}

void TrackingInfo::removeUser(int userId)
{
    // The user must exist, as the slot is not checked here. Emptying it without shrinking the
    // table is what lets `freeId` find the id again.
    for (const SegmentPtr& segment : users[userId]->segments)
        eraseSegment(*segment);
    users[userId].reset();
}

void TrackingInfo::paintSegment(const DepthSegment& segment)
{
    for (const cv::Point pixel : segment.pixels)
        labels(pixel) = static_cast<uint16_t>(segment.userId);
}

void TrackingInfo::eraseSegment(const DepthSegment& segment)
{
    for (const cv::Point pixel : segment.pixels)
        labels(pixel) = 0;
}

int TrackingInfo::depthDifference(cv::Point now, cv::Point before) const
{
    // An unmeasured pixel enters as depth 0, so the result can be the whole depth of the other
    // one. The overload with a limit rules that case out.
    return std::abs(depth(now) - prevDepth(before));
}

bool TrackingInfo::depthDifference(cv::Point now, cv::Point before, int limit) const
{
    return areClose(depth(now), prevDepth(before), limit);
}

int TrackingInfo::depthDifferenceInFrame(cv::Point a, cv::Point b) const
{
    return std::abs(depth(a) - depth(b));
}

bool TrackingInfo::depthDifferenceInFrame(cv::Point a, cv::Point b, int limit) const
{
    return areClose(depth(a), depth(b), limit);
}

} // namespace qel::segmentation_experimental
