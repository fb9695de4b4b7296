#pragma once

#include "Common/Callbacks.h"

#include <XnModuleCppInterface.h>

#include <atomic>

namespace qel::module {

/// Holds the mirror flag for applications that set it on every node. Mirroring is the depth node's
/// work, so the flag changes no result and raises no event. For any thread.
class MirrorCapability final : public xn::ModuleMirrorInterface {
public:
    XnStatus SetMirror(XnBool mirror) override
    {
        _mirrored = mirror;
        return XN_STATUS_OK;
    }

    XnBool IsMirrored() override { return _mirrored; }

    XnStatus RegisterToMirrorChange(XnModuleStateChangedHandler handler, void* cookie,
                                    XnCallbackHandle& handle) override
    {
        return handler ? _mirrorChangeEvent.Register(handler, cookie, handle) : XN_STATUS_OK;
    }

    void UnregisterFromMirrorChange(XnCallbackHandle handle) override
    {
        _mirrorChangeEvent.Unregister(handle);
    }

private:
    ChangeEvent _mirrorChangeEvent;
    std::atomic<XnBool> _mirrored{FALSE};
};

} // namespace qel::module
