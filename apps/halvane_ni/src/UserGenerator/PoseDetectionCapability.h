/*
 * Implements OpenNI's pose detection interface with nothing behind it: listing poses fails, while
 * starting, stopping and registering succeed without effect. No handler is stored, so none is ever
 * called.
 */
#pragma once

#include <XnModuleCppInterface.h>

namespace qel::module {

/// Knows no pose, since tracking needs none. It lets applications run that register for poses
/// without asking whether the node supports them.
class PoseDetectionCapability final : public xn::ModulePoseDetectionInteface {
public:
    XnUInt32 GetNumberOfPoses() override { return 0; }
    // Leaves the caller's count as it was.
    XnStatus GetAvailablePoses(XnChar**, XnUInt32&) override { return XN_STATUS_ERROR; }
    XnStatus GetAllAvailablePoses(XnChar**, XnUInt32, XnUInt32& count) override
    {
        // Set even though the call fails, so a caller that overlooks the status finds no names to
        // read.
        count = 0;
        return XN_STATUS_ERROR;
    }

    // Any name and any user are accepted, and success does not mean that an event will follow.
    XnStatus StartPoseDetection(const XnChar*, XnUserID) override { return XN_STATUS_OK; }
    XnStatus StopPoseDetection(XnUserID) override { return XN_STATUS_OK; }
    XnStatus StopSinglePoseDetection(XnUserID, const XnChar*) override { return XN_STATUS_OK; }

    // The handle is not written either, here or in the registrations below. The caller's variable
    // keeps its old value, which the unregister methods ignore.
    XnStatus RegisterToPoseDetectionCallbacks(XnModulePoseDetectionCallback,
                                              XnModulePoseDetectionCallback, void*,
                                              XnCallbackHandle&) override
    {
        return XN_STATUS_OK;
    }
    XnStatus RegisterToPoseDetectionInProgress(XnModulePoseDetectionInProgressCallback, void*,
                                               XnCallbackHandle&) override
    {
        return XN_STATUS_OK;
    }
    XnStatus RegisterToPoseDetected(XnModulePoseDetectionCallback, void*,
                                    XnCallbackHandle&) override
    {
        return XN_STATUS_OK;
    }
    XnStatus RegisterToOutOfPose(XnModulePoseDetectionCallback, void*, XnCallbackHandle&) override
    {
        return XN_STATUS_OK;
    }

    void UnregisterFromPoseDetectionCallbacks(XnCallbackHandle) override {}
    void UnregisterFromPoseDetectionInProgress(XnCallbackHandle) override {}
    void UnregisterFromPoseDetected(XnCallbackHandle) override {}
    void UnregisterFromOutOfPose(XnCallbackHandle) override {}
};

} // namespace qel::module
