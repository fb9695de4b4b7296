#pragma once

#include "Common/GeneratorNode.h"

namespace qel::module {

/// Reports the hand joints of a user node's skeletons as hand points: user `u` has the left hand
/// `2u` and the right hand `2u + 1`. It reads that node as an application would, so any vendor's
/// will do, and it keeps no record of hands.
///
/// Hands are created and destroyed with their users, on the thread of the user node's events. They
/// are updated within the application's update call.
class ModuleSkelHandsGenerator final : public GeneratorNode,
                                       public virtual xn::ModuleHandsGenerator {
public:
    explicit ModuleSkelHandsGenerator(const xn::UserGenerator& user);

    XnStatus StartGenerating() override;
    XnStatus UpdateData() override;
    XnUInt32 GetDataSize() override { return 0; }
    XnUInt64 GetTimestamp() override { return _timestamp; }
    XnUInt32 GetFrameID() override { return 0; }

    /// Any of the handlers may be null.
    XnStatus RegisterHandCallbacks(XnModuleHandCreate onCreate, XnModuleHandUpdate onUpdate,
                                   XnModuleHandDestroy onDestroy, void* cookie,
                                   XnCallbackHandle& handle) override;
    void UnregisterHandCallbacks(XnCallbackHandle handle) override;

    /// Announces hand 0 at `position`, and does not follow it.
    XnStatus StartTracking(const XnPoint3D& position) override;
    /// Announces the end of both hands of `user`, whose updates go on all the same.
    XnStatus StopTracking(XnUserID user) override;
    XnStatus StopTrackingAll() override;
    /// Smoothing is the skeleton's business.
    XnStatus SetSmoothing(XnFloat) override { return XN_STATUS_OK; }

private:
    using HandEvent = XnEvent3Args<XnUserID, const XnPoint3D*, XnFloat>;

    static void XN_CALLBACK_TYPE onNewUser(XnNodeHandle userNode, XnUserID user, void* cookie);
    static void XN_CALLBACK_TYPE onLostUser(XnNodeHandle userNode, XnUserID user, void* cookie);

    void createHands(XnUserID user);
    void updateHands(XnUserID user);
    void destroyHands(XnUserID user);
    /// The user node's timestamp.
    XnFloat now() const { return static_cast<XnFloat>(_userGen.GetTimestamp()); }

    xn::UserGenerator _userGen;
    XnUInt64 _timestamp = 0;
    HandEvent _handCreateEvent;
    HandEvent _handUpdateEvent;
    XnEvent2Args<XnUserID, XnFloat> _handDestroyEvent;
    HandleGroups<3> _handHandles;
    Subscription _userCallbacks; ///< Last, because its handlers use all of the above.
};

} // namespace qel::module
