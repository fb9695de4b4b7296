#pragma once

#include "Common/GeneratorNode.h"

#include "io/Json.h"
#include "middleware/User.h"

#include <opencv2/core.hpp>

#include <memory>
#include <mutex>
#include <vector>

namespace qel::segmentation {
class PeopleTracker;
}

namespace qel::module {

/// Labels each pixel of a depth node with its user, and finds the floor. The work is done within
/// the application's update call.
class SceneAnalyzer final : public GeneratorNode, public virtual xn::ModuleSceneAnalyzer {
public:
    /// Throws for what is wrong in the section "Segmentation" of `configuration`.
    SceneAnalyzer(const xn::DepthGenerator& depth, utils::io::JsonNode configuration);
    ~SceneAnalyzer() override;

    XnStatus StartGenerating() override;
    XnStatus UpdateData() override;
    XnUInt32 GetDataSize() override { return _labelMap.total() * sizeof(XnLabel); }
    /// The tick counter at the last update, not the depth node's time.
    XnUInt64 GetTimestamp() override { return _timestamp; }
    XnUInt32 GetFrameID() override { return _frameId; }

    // The modes are the depth node's. Setting one starts the tracking afresh.
    XnUInt32 GetSupportedMapOutputModesCount() override;
    XnStatus GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) override;
    XnStatus SetMapOutputMode(const XnMapOutputMode& mode) override;
    XnStatus GetMapOutputMode(XnMapOutputMode& mode) override;
    XnStatus RegisterToMapOutputModeChange(XnModuleStateChangedHandler, void*,
                                           XnCallbackHandle&) override
    {
        return XN_STATUS_OK;
    }
    void UnregisterFromMapOutputModeChange(XnCallbackHandle) override {}

    const XnLabel* GetLabelMap() override { return _labelMap.ptr<XnLabel>(); }
    /// The point is where the floor crosses the camera's vertical axis. All 0 without a floor.
    XnStatus GetFloor(XnPlane3D& plane) override;

    /// The users of the last frame. For any thread.
    void copyUsers(std::vector<halvane::User>& users) const;
    void storeUsers(const std::vector<halvane::User>& users);

private:
    XnStatus applyMode(const XnMapOutputMode& mode);
    cv::Size depthSize() const;
    /// Changes nothing if it throws.
    void restartTracking(cv::Size size);
    void segmentCurrentFrame();

    xn::DepthGenerator _depthGen;
    const utils::io::JsonNode _configuration;

    std::unique_ptr<segmentation::PeopleTracker> _tracker;
    cv::Mat _labelMap; ///< CV_16U, refilled in place.
    /// The runtime hands out the address that it noted at the last update, even after a change of
    /// mode has replaced `_labelMap`; this keeps those pixels alive.
    cv::Mat _publishedLabelMap;
    XnUInt64 _timestamp = 0;
    XnUInt32 _frameId = 0;

    mutable std::mutex _usersMutex;
    std::vector<halvane::User> _users;
};

} // namespace qel::module
