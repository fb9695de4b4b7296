/*
 * Turns the skeletons of a user node into hand events. New and lost users raise creation and
 * destruction from the user node's own callbacks, while an update walks the users, passes over
 * those without a tracked skeleton and raises an event for each hand whose joint is certain
 * enough. Hand ids are computed from user ids, so these paths need no shared table. The handlers
 * of one registration are joined under one handle, which is split again to unregister them.
 */
#include "HandsGenerator/ModuleSkelHandsGenerator.h"

#include "Common/Errors.h"
#include "Common/NodeData.h"

#include <array>

namespace qel::module {
namespace {

// The comparison is strict, so a joint of confidence 0 raises no update.
constexpr double MIN_CONFIDENCE = 0.001;

struct Hand {
    XnUserID id;
    XnSkeletonJoint joint;
};

std::array<Hand, 2> handsOf(XnUserID user)
{
    // User 3 gets hands 6 and 7. Ids of different users do not collide as long as doubling does
    // not overflow.
    return {{{2 * user, XN_SKEL_LEFT_HAND}, {2 * user + 1, XN_SKEL_RIGHT_HAND}}};
}

} // namespace

ModuleSkelHandsGenerator::ModuleSkelHandsGenerator(const xn::UserGenerator& user)
    : _userGen(user),
      _userCallbacks(user, xnRegisterUserCallbacks, xnUnregisterUserCallbacks, onNewUser,
                     onLostUser, this)
{}

XnStatus ModuleSkelHandsGenerator::StartGenerating()
{
    return guarded([this] {
        if (IsGenerating())
            return;
        // Comes before the change is raised, so that its listeners find the user node already
        // started.
        require(ensureGenerating(_userGen));
        listenTo({_userGen});
        raiseGenerationRunningChange();
    });
}

XnStatus ModuleSkelHandsGenerator::UpdateData()
{
    return guarded([this] {
        consumeSignals(signals());
        for (const XnUserID user : listUsers(_userGen)) {
            // Creation depends on the user alone, so a user without a tracked skeleton has hands
            // that get no updates.
            if (xnIsSkeletonTracking(_userGen, user))
                updateHands(user);
        }
        // Kept for GetTimestamp, which thus stands still between updates, while events carry the
        // user node's time at the moment they are raised.
        _timestamp = _userGen.GetTimestamp();
    });
}

XnStatus ModuleSkelHandsGenerator::RegisterHandCallbacks(XnModuleHandCreate onCreate,
                                                         XnModuleHandUpdate onUpdate,
                                                         XnModuleHandDestroy onDestroy,
                                                         void* cookie, XnCallbackHandle& handle)
{
    return guarded([&] {
        // An event refuses a null handler, and then leaves the handle as it is.
        XnCallbackHandle create = nullptr;
        XnCallbackHandle update = nullptr;
        XnCallbackHandle destroy = nullptr;
        // The statuses are ignored because a missing handler is no error here. A handle that is
        // still null marks it.
        _handCreateEvent.Register(onCreate, cookie, create);
        _handUpdateEvent.Register(onUpdate, cookie, update);
        _handDestroyEvent.Register(onDestroy, cookie, destroy);
        // With no handler registered there is no group to keep, and the caller's handle stays
        // untouched.
        if (create || update || destroy)
            handle = _handHandles.add({create, update, destroy});
    });
}

void ModuleSkelHandsGenerator::UnregisterHandCallbacks(XnCallbackHandle handle)
{
    // The handles come back in the order in which they were added. Those of missing handlers are
    // null.
    const auto [create, update, destroy] = _handHandles.take(handle);
    _handCreateEvent.Unregister(create);
    _handUpdateEvent.Unregister(update);
    _handDestroyEvent.Unregister(destroy);
}

XnStatus ModuleSkelHandsGenerator::StartTracking(const XnPoint3D& position)
{
    // Handlers get a pointer to the lambda's copy, which ends with this call, so they must copy
    // the point to keep it.
    return guarded([this, position] { _handCreateEvent.Raise(0, &position, now()); });
}

XnStatus ModuleSkelHandsGenerator::StopTracking(XnUserID user)
{
    return guarded([&] { destroyHands(user); });
}

XnStatus ModuleSkelHandsGenerator::StopTrackingAll()
{
    return guarded([this] {
        for (const XnUserID user : listUsers(_userGen))
            destroyHands(user);
    });
}

void ModuleSkelHandsGenerator::onNewUser(XnNodeHandle, XnUserID user, void* cookie)
{
    // The user node expects no result, so the status is dropped.
    guarded([&] { static_cast<ModuleSkelHandsGenerator*>(cookie)->createHands(user); });
}

void ModuleSkelHandsGenerator::onLostUser(XnNodeHandle, XnUserID user, void* cookie)
{
    guarded([&] { static_cast<ModuleSkelHandsGenerator*>(cookie)->destroyHands(user); });
}

void ModuleSkelHandsGenerator::createHands(XnUserID user)
{
    for (const Hand& hand : handsOf(user)) {
        const auto joint = readJoint(_userGen, user, hand.joint);
        // A new user may have no readable joint yet. The hand is announced all the same, at (0, 0,
        // 0), so that later updates name a known id.
        const XnPoint3D position = joint ? joint->position : XnPoint3D{};
        _handCreateEvent.Raise(hand.id, &position, now());
    }
}

void ModuleSkelHandsGenerator::updateHands(XnUserID user)
{
    // Both are read first: a handler may take long enough for the next skeleton to arrive.
    const std::array<Hand, 2> hands = handsOf(user);
    const std::array joints = {readJoint(_userGen, user, hands[0].joint),
                               readJoint(_userGen, user, hands[1].joint)};
    // The hands are judged separately: with confidences 0.5 and 0, user 3 gets an update for hand
    // 6 and none for hand 7.
    for (size_t side = 0; side < hands.size(); ++side) {
        if (joints[side] && joints[side]->fConfidence > MIN_CONFIDENCE)
            _handUpdateEvent.Raise(hands[side].id, &joints[side]->position, now());
    }
}

void ModuleSkelHandsGenerator::destroyHands(XnUserID user)
{
    for (const Hand& hand : handsOf(user))
        _handDestroyEvent.Raise(hand.id, now());
}

} // namespace qel::module
