#pragma once

#include "Common/Callbacks.h"
#include "Common/Errors.h"
#include "UserGenerator/UserRepository.h"

#include "config/SkeletonPipeline.h"

#include <XnModuleCppInterface.h>

#include <array>
#include <bitset>
#include <mutex>
#include <vector>

namespace qel::module {

/// Keeps a skeleton for each tracked user and serves it in OpenNI's joint numbering.
///
/// For any thread: whatever touches users or joints waits for a running `update`. No event is
/// raised under that lock, so handlers may call back.
class SkeletonCapability final : public xn::ModuleSkeletonInterface {
public:
    /// The pipeline's skeletonizer is borrowed, and must outlive the capability.
    explicit SkeletonCapability(config::SkeletonPipeline& pipeline);

    /// Finds the skeletons of those `selected` users who are tracked, and clears all others.
    /// `depth` and `labels` are CV_16U and of one size.
    void update(const cv::Mat& depth, const cv::Mat& labels,
                const std::vector<halvane::User>& selected);
    void setMirrored(bool mirrored);

    XnBool IsJointAvailable(XnSkeletonJoint joint) override;
    XnBool IsProfileAvailable(XnSkeletonProfile profile) override;
    XnStatus SetSkeletonProfile(XnSkeletonProfile profile) override;
    XnStatus SetJointActive(XnSkeletonJoint joint, XnBool active) override;
    XnBool IsJointActive(XnSkeletonJoint joint) override;
    /// `count` must be exactly the number of active joints.
    XnStatus EnumerateActiveJoints(XnSkeletonJoint* joints, XnUInt16& count) override;
    XnStatus RegisterToJointConfigurationChange(XnModuleStateChangedHandler handler, void* cookie,
                                                XnCallbackHandle& handle) override;
    void UnregisterFromJointConfigurationChange(XnCallbackHandle handle) override;

    XnStatus GetSkeletonJoint(XnUserID user, XnSkeletonJoint joint,
                              XnSkeletonJointTransformation& transformation) override;
    XnStatus GetSkeletonJointPosition(XnUserID user, XnSkeletonJoint joint,
                                      XnSkeletonJointPosition& position) override;
    XnStatus GetSkeletonJointOrientation(XnUserID user, XnSkeletonJoint joint,
                                         XnSkeletonJointOrientation& orientation) override;

    XnBool IsTracking(XnUserID user) override;
    XnStatus StartTracking(XnUserID user) override;
    XnStatus StopTracking(XnUserID user) override;
    XnStatus Reset(XnUserID user) override;
    /// Smoothing is the configured filter's business.
    XnStatus SetSmoothing(XnFloat) override { return XN_STATUS_OK; }

    // Tracking needs no calibration: a request succeeds before it returns, and nothing is stored.
    XnStatus RequestCalibration(XnUserID user, XnBool force) override;
    XnStatus AbortCalibration(XnUserID) override { return XN_STATUS_OK; }
    XnBool IsCalibrated(XnUserID) override { return FALSE; }
    XnBool IsCalibrating(XnUserID) override { return FALSE; }
    XnBool NeedPoseForCalibration() override { return FALSE; }
    XnStatus GetCalibrationPose(XnChar* pose) override;
    XnStatus SaveCalibrationData(XnUserID, XnUInt32) override { return XN_STATUS_OK; }
    XnStatus SaveCalibrationDataToFile(XnUserID, const XnChar*) override { return XN_STATUS_OK; }
    XnStatus LoadCalibrationData(XnUserID user, XnUInt32 slot) override;
    XnStatus LoadCalibrationDataFromFile(XnUserID user, const XnChar* file) override;
    XnStatus ClearCalibrationData(XnUInt32) override { return XN_STATUS_OK; }
    XnBool IsCalibrationData(XnUInt32) override { return FALSE; }

    XnStatus RegisterCalibrationCallbacks(XnModuleCalibrationStart onStart,
                                          XnModuleCalibrationEnd onEnd, void* cookie,
                                          XnCallbackHandle& handle) override;
    void UnregisterCalibrationCallbacks(XnCallbackHandle handle) override;
    XnStatus RegisterToCalibrationStart(XnModuleCalibrationStart handler, void* cookie,
                                        XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationStart(XnCallbackHandle handle) override;
    XnStatus RegisterToCalibrationInProgress(XnModuleCalibrationInProgress handler, void* cookie,
                                             XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationInProgress(XnCallbackHandle handle) override;
    XnStatus RegisterToCalibrationComplete(XnModuleCalibrationComplete handler, void* cookie,
                                           XnCallbackHandle& handle) override;
    void UnregisterFromCalibrationComplete(XnCallbackHandle handle) override;

private:
    using Skeleton = skeletonization::skeletonizer::Skeleton;
    using CalibrationStatusEvent = XnEvent2Args<XnUserID, XnCalibrationStatus>;

    struct Slot {
        void reset();

        bool tracked = false;
        Skeleton working; ///< The skeletonizer's.
        Skeleton published;
        FrameGuard guard;
    };

    // These need `_mutex` held.
    void track(Slot& slot, const cv::Mat& depth, const cv::Mat& labels, const halvane::User& user);
    bool isTracked(XnUserID user) const;
    bool isActive(XnSkeletonJoint joint) const;
    XnStatus checkReadable(XnUserID user, XnSkeletonJoint joint) const;
    XnStatus forget(XnUserID user, bool keepTracking);

    std::mutex _mutex;
    config::AbstractSkeletonizer& _skeletonizer;
    std::array<Slot, MAX_USER_ID + 1> _slots;
    std::bitset<skeletonization::skeletonizer::JOINT_COUNT> _activeJoints; ///< By OpenNI's ids.
    bool _mirrored = false; ///< No skeletonizer depends on it.

    ChangeEvent _jointConfigurationEvent;
    UserEvent _calibrationStartEvent;
    XnEvent2Args<XnUserID, XnBool> _calibrationEndEvent;
    CalibrationStatusEvent _calibrationInProgressEvent;
    CalibrationStatusEvent _calibrationCompleteEvent;
    HandleGroups<2> _calibrationHandles;
};

} // namespace qel::module
