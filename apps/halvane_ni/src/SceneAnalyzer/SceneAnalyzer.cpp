/*
 * Runs a people tracker over the frames of a depth node and keeps its labels, users and floor. An
 * update first compares the depth node's size with that of the label map, starts afresh if they
 * differ, and then segments the current frame. Tracker and label map belong to one size and are
 * replaced together in restartTracking. The user list has a lock of its own, since other threads
 * copy it.
 */
#include "SceneAnalyzer/SceneAnalyzer.h"

#include "Common/Errors.h"
#include "Common/NodeData.h"

#include "segmentation/PeopleTracker.h"

#include <cmath>
#include <utility>

namespace qel::module {

SceneAnalyzer::SceneAnalyzer(const xn::DepthGenerator& depth, utils::io::JsonNode configuration)
    : _depthGen(depth), _configuration(std::move(configuration))
{
    XnMapOutputMode mode{};
    _depthGen.GetMapOutputMode(mode);
    // A depth node that refuses its own mode still delivers frames in it.
    if (applyMode(mode) != XN_STATUS_OK)
        restartTracking(sizeOf(mode));
    // Assigning a cv::Mat shares its pixels by reference count and copies none.
    _publishedLabelMap = _labelMap;
}

// Defined here because the header only declares PeopleTracker, and unique_ptr needs the complete
// type to delete it.
SceneAnalyzer::~SceneAnalyzer() = default;

XnStatus SceneAnalyzer::StartGenerating()
{
    return guarded([this] {
        if (IsGenerating())
            return;
        require(reportFailure(ensureGenerating(_depthGen), "ERROR: _depthGen.StartGenerating()"));
        _frameId = 0;
        listenTo({_depthGen});
        raiseGenerationRunningChange();
    });
}

XnStatus SceneAnalyzer::UpdateData()
{
    return guarded([this] {
        consumeSignals(signals());
        _frameId = _depthGen.GetFrameID();
        _timestamp = cv::getTickCount();

        // The application may have changed the mode on the depth node itself.
        if (const cv::Size size = depthSize(); size != _labelMap.size())
            restartTracking(size);
        segmentCurrentFrame();
        // Skipped if a step above throws, so the pixels of the last successful update stay held.
        _publishedLabelMap = _labelMap;
    });
}

void SceneAnalyzer::segmentCurrentFrame()
{
    xn::DepthMetaData depth;
    _depthGen.GetMetaData(depth);
    cv::Mat labels(_labelMap.size(), CV_16U);
    _tracker->process(viewFrame(depth, _labelMap.size()), labels);
    // With equal size and type, copyTo writes into the existing buffer, so the address from
    // GetLabelMap stays the same from frame to frame. An assignment would exchange the buffer.
    labels.copyTo(_labelMap);

    std::vector<halvane::User> users;
    _tracker->getUsers(users);
    storeUsers(users);
}

XnUInt32 SceneAnalyzer::GetSupportedMapOutputModesCount()
{
    return _depthGen.GetSupportedMapOutputModesCount();
}

XnStatus SceneAnalyzer::GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count)
{
    return _depthGen.GetSupportedMapOutputModes(modes, count);
}

XnStatus SceneAnalyzer::SetMapOutputMode(const XnMapOutputMode& mode)
{
    return guarded([&] { return applyMode(mode); });
}

XnStatus SceneAnalyzer::GetMapOutputMode(XnMapOutputMode& mode)
{
    return _depthGen.GetMapOutputMode(mode);
}

XnStatus SceneAnalyzer::applyMode(const XnMapOutputMode& mode)
{
    const XnStatus status = _depthGen.SetMapOutputMode(mode);
    // The depth node of a recording is locked, and keeps its mode.
    if (status != XN_STATUS_OK && status != XN_STATUS_NODE_IS_LOCKED)
        return status;
    // A locked node must be asked for its size: if 640x480 is requested of a recording in 320x240,
    // tracking restarts in 320x240 and the call still succeeds.
    restartTracking(status == XN_STATUS_OK ? sizeOf(mode) : depthSize());
    return XN_STATUS_OK;
}

cv::Size SceneAnalyzer::depthSize() const
{
    XnMapOutputMode mode{};
    require(_depthGen.GetMapOutputMode(mode));
    return sizeOf(mode);
}

void SceneAnalyzer::restartTracking(cv::Size size)
{
    const XnFieldOfView camera = fieldOfView(_depthGen);

    // Allocated before the tracker is replaced, so a failure here or in the tracker's constructor
    // leaves the old pair in place. The assignment at the end merely shares these pixels.
    const cv::Mat labelMap = cv::Mat::zeros(size, CV_16U);
    _tracker = std::make_unique<segmentation::PeopleTracker>(
        _configuration, focalLength(camera, size.width), static_cast<float>(camera.fHFOV),
        static_cast<float>(camera.fVFOV));
    _labelMap = labelMap;
}

XnStatus SceneAnalyzer::GetFloor(XnPlane3D& plane)
{
    return guarded([&] {
        cv::Point3f point;
        cv::Point3f normal;
        _tracker->getFloor(point, normal);

        // Solves the plane equation for y at x = z = 0. The normal (0, 0.8, 0.6) and the point (0,
        // -1000, 500) give -500 / 0.8 = -625. If normal.y is 0, the result is infinite or NaN, and
        // 0 is reported instead.
        const float height = normal.dot(point) / normal.y;
        // Negating the normal turns the side that the plane faces, and does not move it.
        plane.vNormal = {-normal.x, -normal.y, -normal.z};
        plane.ptPoint = {0, std::isfinite(height) ? height : 0, 0};
    });
}

void SceneAnalyzer::copyUsers(std::vector<halvane::User>& users) const
{
    const std::lock_guard lock(_usersMutex);
    users = _users;
}

void SceneAnalyzer::storeUsers(const std::vector<halvane::User>& users)
{
    const std::lock_guard lock(_usersMutex);
    _users = users;
}

} // namespace qel::module
