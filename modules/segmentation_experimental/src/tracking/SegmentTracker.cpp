/*
 * Runs one frame through the tracking stages, all of which work on the shared `_tracking`.
 * Segments are first matched to known users; those left over may then become users by motion or by
 * contour, and after that the remaining pieces are attached and cleaned. Discovery comes before
 * completion so that new users can receive pieces in the same frame. Users whose geometry fails
 * are dropped before the table is handed out.
 */
#include "tracking/SegmentTracker.h"

#include "tracking/completion/SegmentAttacher.h"
#include "tracking/completion/UserCleaner.h"
#include "tracking/completion/UserFinder.h"
#include "tracking/discovery/ContourShape.h"
#include "tracking/discovery/MotionSelection.h"

namespace qel::segmentation_experimental {

void SegmentTracker::track(SegmentsInfo& info, std::vector<UserPtr>& users)
{
    _tracking.beginFrame(info);
    _intersector->intersect(info, _tracking);
    _matcher.match(info, _tracking);
    // Only now: the pieces of a split segment need neighbours of their own.
    _neighbourFinder.findNeighbours(info);

    if (!info.nearRange) {
        discoverUsers(info);
        completeUsers();
    }
    if (info.params.userFinderOn)
        UserFinder::find(_tracking);

    dropImplausibleUsers();
    _issueTracker.update(_tracking);
    users = _tracking.users;
}

void SegmentTracker::reset()
{
    _tracking.reset();
    _issueTracker = {};
}

void SegmentTracker::discoverUsers(const SegmentsInfo& info)
{
    _labelHistory.updateUserLabels(info, _tracking);
    for (const SegmentPtr& segment : selectUsers(info, _tracking))
        admit(segment, AssignReason::Motion);

    // `admit` leaves `freeSegments` unchanged, so this loop stays valid. Admitted segments remain
    // in the list until `SegmentAttacher::attach` filters them out by their user id.
    for (const SegmentPtr& segment : _tracking.freeSegments) {
        if (!segment->assigned && detectContourShape(*segment, info))
            admit(segment, AssignReason::Contour);
    }
}

void SegmentTracker::admit(const SegmentPtr& segment, AssignReason reason)
{
    if (const int lostUser = _tracking.findLostUser(segment->center))
        _tracking.addSegmentToUser(segment, lostUser, reason);
    else
        _tracking.createUser(segment, reason);
}

void SegmentTracker::completeUsers()
{
    SegmentAttacher::attach(_tracking);
    UserCleaner::clean(_tracking);
}

void SegmentTracker::dropImplausibleUsers()
{
    // The loop runs over a separate list of pointers, so removing users does not disturb it.
    // `removeUser` comes last because it may destroy the object that `user` points to.
    for (User* user : _tracking.presentUsers()) {
        if (user->updateGeometry())
            continue;
        _issueTracker.forget(user->id);
        _tracking.removeUser(user->id);
    }
}

} // namespace qel::segmentation_experimental
