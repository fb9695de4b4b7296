/*
 * Fits skeletons to the tracked users and answers OpenNI's queries about their joints. Each user
 * id has a slot with a working record, which the skeletonizer changes, and a published copy, which
 * the queries read. One skeletonizer serves all slots, so it must be pointed at a user's record
 * before it processes or forgets that user. A mutex guards the slots and the active joints, and
 * events are raised without holding it. Calibration is merely acted out through its events.
 */
#include "UserGenerator/SkeletonCapability.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace qel::module {
namespace {

using namespace skeletonization::skeletonizer;

/// Our joint for each of OpenNI's ids, whose left side is side B.
// clang-format off
constexpr std::array<Joint, JOINT_COUNT> JOINT_OF_ID = {
    NO_JOINT, HEAD, NECK, TORSO, WAIST,
    COLLAR_B, SHOULDER_B, ELBOW_B, WRIST_B, HAND_B, FINGERTIP_B,
    COLLAR_A, SHOULDER_A, ELBOW_A, WRIST_A, HAND_A, FINGERTIP_A,
    HIP_B, KNEE_B, ANKLE_B, FOOT_B,
    HIP_A, KNEE_A, ANKLE_A, FOOT_A};
// clang-format on

bool isJointId(XnSkeletonJoint id)
{
    // The cast turns a negative id into a huge number, so one comparison rejects both ends.
    return static_cast<size_t>(id) < JOINT_OF_ID.size();
}

/// Feet are not found by themselves.
Joint positionSource(XnSkeletonJoint id)
{
    // The index is not checked, so the id must have passed isJointId.
    const Joint joint = JOINT_OF_ID[id];
    // The left foot maps to FOOT_B and is therefore read from ANKLE_B.
    return joint == FOOT_A ? ANKLE_A : joint == FOOT_B ? ANKLE_B : joint;
}

/// Nor are the orientations of hands.
Joint orientationSource(XnSkeletonJoint id)
{
    // Starts from the position's source, so a foot takes its orientation from the ankle too. The
    // left hand keeps the position of HAND_B but turns with WRIST_B.
    const Joint joint = positionSource(id);
    return joint == HAND_A ? WRIST_A : joint == HAND_B ? WRIST_B : joint;
}

} // namespace

// Leaves `tracked` alone, so callers decide separately whether tracking goes on.
void SkeletonCapability::Slot::reset()
{
    working.reset();
    published.reset();
}

SkeletonCapability::SkeletonCapability(config::SkeletonPipeline& pipeline)
    : _skeletonizer(*pipeline.skeletonizer)
{
    // This also sets the bit of NO_JOINT, which EnumerateActiveJoints has to leave out.
    _activeJoints.set();
    for (int id = 0; id <= MAX_USER_ID; ++id) {
        // Slots are indexed by the user id itself. Slot 0 gets its id as well, though update
        // starts at 1 and never fills it.
        _slots[id].working.userId = _slots[id].published.userId = id;
        _slots[id].reset();
    }
}

void SkeletonCapability::update(const cv::Mat& depth, const cv::Mat& labels,
                                const std::vector<halvane::User>& selected)
{
    // Held for the whole pass, so queries wait until every user of the frame is done.
    const std::lock_guard lock(_mutex);
    for (int id = 1; id <= MAX_USER_ID; ++id) {
        Slot& slot = _slots[id];
        // The search runs from the back: of two entries with the same id, the later one counts.
        const auto user = std::find_if(selected.rbegin(), selected.rend(),
                                       [id](const halvane::User& each) { return each.id == id; });
        // The order matters: `user` may be dereferenced only after it has been found.
        const bool found = slot.tracked && user != selected.rend() &&
                           slot.guard.attempt([&] { track(slot, depth, labels, *user); });
        // An absent user or a failed fit clears the slot, so queries do not return a skeleton from
        // an earlier frame. `tracked` survives, and fitting resumes once the user is selected
        // again.
        if (!found)
            slot.reset();
    }
}

void SkeletonCapability::track(Slot& slot, const cv::Mat& depth, const cv::Mat& labels,
                               const halvane::User& user)
{
    slot.working.userId = user.id;
    _skeletonizer.setSkeleton(&slot.working);
    // The comparison yields a mask with 255 at this user's pixels and 0 elsewhere, which keeps
    // other people out of the fit.
    _skeletonizer.process(depth, labels == user.id, std::make_shared<halvane::User>(user));
    // Reached only when process has returned normally, so a half-finished record is not published.
    slot.published = slot.working;
}

void SkeletonCapability::setMirrored(bool mirrored)
{
    const std::lock_guard lock(_mutex);
    _mirrored = mirrored;
}

XnBool SkeletonCapability::IsJointAvailable(XnSkeletonJoint joint)
{
    return isJointId(joint) && JOINT_OF_ID[joint] != NO_JOINT;
}

XnBool SkeletonCapability::IsProfileAvailable(XnSkeletonProfile profile)
{
    return profile == XN_SKEL_PROFILE_ALL;
}

XnStatus SkeletonCapability::SetSkeletonProfile(XnSkeletonProfile profile)
{
    // The profile is checked and not stored: the set of active joints stays as SetJointActive left
    // it, and no event is raised.
    if (!IsProfileAvailable(profile))
        return XN_STATUS_BAD_PARAM;
    return XN_STATUS_OK;
}

XnStatus SkeletonCapability::SetJointActive(XnSkeletonJoint joint, XnBool active)
{
    if (!isJointId(joint))
        return XN_STATUS_BAD_PARAM;
    {
        // The inner scope releases the lock before the event is raised. A handler may then ask for
        // the active joints without waiting for a lock that its own thread holds.
        const std::lock_guard lock(_mutex);
        _activeJoints[joint] = active;
    }
    return guarded([this] { _jointConfigurationEvent.Raise(); });
}

XnBool SkeletonCapability::IsJointActive(XnSkeletonJoint joint)
{
    const std::lock_guard lock(_mutex);
    return isActive(joint);
}

XnStatus SkeletonCapability::EnumerateActiveJoints(XnSkeletonJoint* joints, XnUInt16& count)
{
    const std::lock_guard lock(_mutex);
    // `count` is only read, and must equal the number of active joints without NO_JOINT. With the
    // head, the neck and NO_JOINT set, the bitset counts 3 and the caller must pass 2.
    if (count != _activeJoints.count() - _activeJoints[NO_JOINT])
        return XN_STATUS_ERROR;
    // Writes the ids in ascending order, starting after NO_JOINT. The check above ensures that the
    // caller has counted on as many.
    for (int id = XN_SKEL_HEAD; id <= XN_SKEL_RIGHT_FOOT; ++id) {
        if (_activeJoints[id])
            *joints++ = static_cast<XnSkeletonJoint>(id);
    }
    return XN_STATUS_OK;
}

XnStatus SkeletonCapability::RegisterToJointConfigurationChange(XnModuleStateChangedHandler handler,
                                                                void* cookie,
                                                                XnCallbackHandle& handle)
{
    return _jointConfigurationEvent.Register(handler, cookie, handle);
}

void SkeletonCapability::UnregisterFromJointConfigurationChange(XnCallbackHandle handle)
{
    _jointConfigurationEvent.Unregister(handle);
}

XnStatus SkeletonCapability::GetSkeletonJoint(XnUserID user, XnSkeletonJoint joint,
                                              XnSkeletonJointTransformation& transformation)
{
    // No lock is taken here, because both calls take it themselves. If the orientation cannot be
    // read, the position is left untouched.
    const XnStatus status = GetSkeletonJointOrientation(user, joint, transformation.orientation);
    if (status != XN_STATUS_OK)
        return status;
    return GetSkeletonJointPosition(user, joint, transformation.position);
}

XnStatus SkeletonCapability::GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                                      XnSkeletonJointPosition& position)
{
    const std::lock_guard lock(_mutex);
    // Passing means that the user is tracked, not that a skeleton was found. Before the first fit
    // or after a failed one, the values are those that reset left.
    if (const XnStatus status = checkReadable(user, joint); status != XN_STATUS_OK)
        return status;

    const Skeleton& skeleton = _slots[user].published;
    const Joint source = positionSource(joint);
    const cv::Point3f& point = skeleton.positions[source];
    // The confidence comes from the same source as the point, so a foot reports its ankle's.
    position = {{point.x, point.y, point.z}, skeleton.confidences[source]};
    return XN_STATUS_OK;
}

XnStatus SkeletonCapability::GetSkeletonJointOrientation(XnUserID user, XnSkeletonJoint joint,
                                                         XnSkeletonJointOrientation& orientation)
{
    const std::lock_guard lock(_mutex);
    if (const XnStatus status = checkReadable(user, joint); status != XN_STATUS_OK)
        return status;

    const Skeleton& skeleton = _slots[user].published;
    const Joint source = orientationSource(joint);
    const auto& rotation = skeleton.orientations[source].val;
    // Elements are copied in storage order, so both matrices must have the same layout.
    std::copy(std::begin(rotation), std::end(rotation), orientation.orientation.elements);
    // For a hand this is the wrist's confidence, which may differ from the one reported with the
    // hand's position.
    orientation.fConfidence = skeleton.confidences[source];
    return XN_STATUS_OK;
}

// Takes no lock, like the two checks below, so the caller must hold it. An id beyond the last slot
// counts as not tracked, which also protects the index.
bool SkeletonCapability::isTracked(XnUserID user) const
{
    return user < _slots.size() && _slots[user].tracked;
}

bool SkeletonCapability::isActive(XnSkeletonJoint joint) const
{
    return isJointId(joint) && _activeJoints[joint];
}

XnStatus SkeletonCapability::checkReadable(XnUserID user, XnSkeletonJoint joint) const
{
    if (!isTracked(user))
        return XN_STATUS_USER_IS_NOT_BEING_TRACKED;
    if (!isActive(joint))
        return XN_STATUS_JOINT_IS_NOT_ACTIVE;
    return XN_STATUS_OK;
}

XnBool SkeletonCapability::IsTracking(XnUserID user)
{
    const std::lock_guard lock(_mutex);
    return isTracked(user);
}

XnStatus SkeletonCapability::StartTracking(XnUserID user)
{
    if (user >= _slots.size())
        return XN_STATUS_ERROR;

    const std::lock_guard lock(_mutex);
    // Starting twice is harmless to the skeleton: the slot is cleared only when tracking really
    // begins.
    if (Slot& slot = _slots[user]; !slot.tracked) {
        slot.reset();
        slot.tracked = true;
    }
    return XN_STATUS_OK;
}

XnStatus SkeletonCapability::StopTracking(XnUserID user)
{
    const std::lock_guard lock(_mutex);
    return forget(user, /*keepTracking=*/false);
}

XnStatus SkeletonCapability::Reset(XnUserID user)
{
    const std::lock_guard lock(_mutex);
    return forget(user, /*keepTracking=*/true);
}

// Does the work of StopTracking and Reset, which call it with the mutex held and differ only in
// whether the user stays tracked. A user who is not tracked is an error, and the skeletonizer is
// then left alone.
XnStatus SkeletonCapability::forget(XnUserID user, bool keepTracking)
{
    if (!isTracked(user))
        return XN_STATUS_USER_IS_NOT_BEING_TRACKED;
    Slot& slot = _slots[user];
    // The slot is cleared first, so the old skeleton is gone even if the skeletonizer's own reset
    // fails and its status is returned.
    slot.reset();
    slot.tracked = keepTracking;
    // A skeletonizer may forget only the user whose record is current, which is otherwise the
    // last one tracked.
    _skeletonizer.setSkeleton(&slot.working);
    return guarded([this] { _skeletonizer.reset(); });
}

// Reports a calibration that succeeds at once: the events are raised in order, on the caller's
// thread, before the call returns. Success is announced twice, as a flag and as a status, for
// handlers of either kind. The user is not looked up, so any id will do.
XnStatus SkeletonCapability::RequestCalibration(XnUserID user, XnBool)
{
    return guarded([&] {
        _calibrationStartEvent.Raise(user);
        _calibrationInProgressEvent.Raise(user, XN_CALIBRATION_STATUS_OK);
        _calibrationEndEvent.Raise(user, TRUE);
        _calibrationCompleteEvent.Raise(user, XN_CALIBRATION_STATUS_OK);
    });
}

XnStatus SkeletonCapability::GetCalibrationPose(XnChar* pose)
{
    *pose = '\0';
    return XN_STATUS_OK;
}

XnStatus SkeletonCapability::LoadCalibrationData(XnUserID user, XnUInt32)
{
    // No stored data is looked up. The same events follow as for a request, so an application
    // waiting for them can go on.
    return RequestCalibration(user, TRUE);
}

XnStatus SkeletonCapability::LoadCalibrationDataFromFile(XnUserID user, const XnChar*)
{
    return RequestCalibration(user, TRUE);
}

XnStatus SkeletonCapability::RegisterCalibrationCallbacks(XnModuleCalibrationStart onStart,
                                                          XnModuleCalibrationEnd onEnd,
                                                          void* cookie, XnCallbackHandle& handle)
{
    return guarded([&] {
        XnCallbackHandle start = nullptr;
        XnCallbackHandle end = nullptr;
        require(_calibrationStartEvent.Register(onStart, cookie, start));
        // The status is kept instead of passed to require, because the start handler is already
        // registered and must be removed if this fails. The caller gets both handlers or neither,
        // and a handle only with both.
        const XnStatus status = _calibrationEndEvent.Register(onEnd, cookie, end);
        if (status == XN_STATUS_OK)
            handle = _calibrationHandles.add({start, end});
        else
            _calibrationStartEvent.Unregister(start);
        return status;
    });
}

void SkeletonCapability::UnregisterCalibrationCallbacks(XnCallbackHandle handle)
{
    const auto [start, end] = _calibrationHandles.take(handle);
    _calibrationStartEvent.Unregister(start);
    _calibrationEndEvent.Unregister(end);
}

XnStatus SkeletonCapability::RegisterToCalibrationStart(XnModuleCalibrationStart handler,
                                                        void* cookie, XnCallbackHandle& handle)
{
    // This handle is the event's own and no group in `_calibrationHandles`, so it must go back to
    // UnregisterFromCalibrationStart and not to UnregisterCalibrationCallbacks.
    return _calibrationStartEvent.Register(handler, cookie, handle);
}

void SkeletonCapability::UnregisterFromCalibrationStart(XnCallbackHandle handle)
{
    _calibrationStartEvent.Unregister(handle);
}

XnStatus SkeletonCapability::RegisterToCalibrationInProgress(XnModuleCalibrationInProgress handler,
                                                             void* cookie, XnCallbackHandle& handle)
{
    return _calibrationInProgressEvent.Register(handler, cookie, handle);
}

void SkeletonCapability::UnregisterFromCalibrationInProgress(XnCallbackHandle handle)
{
    _calibrationInProgressEvent.Unregister(handle);
}

XnStatus SkeletonCapability::RegisterToCalibrationComplete(XnModuleCalibrationComplete handler,
                                                           void* cookie, XnCallbackHandle& handle)
{
    // RequestCalibration raises this event last, after the end event.
    return _calibrationCompleteEvent.Register(handler, cookie, handle);
}

void SkeletonCapability::UnregisterFromCalibrationComplete(XnCallbackHandle handle)
{
    _calibrationCompleteEvent.Unregister(handle);
}

} // namespace qel::module
