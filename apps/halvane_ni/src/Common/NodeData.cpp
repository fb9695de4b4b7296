/*
 * Reads frames, the field of view, users and joints from other OpenNI nodes and checks what they
 * give. Frames pass through deliveredPixels, which wraps the node's buffer without copying, and
 * viewFrame, which places them in a full-sized image when they are cropped or short. Failures
 * become an exception, an empty list or nothing, depending on the function.
 */
#include "Common/NodeData.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qel::module {
namespace {

/// As many whole rows as the buffer holds: right after a change of mode, the description of a frame
/// can be ahead of its pixels.
cv::Mat deliveredPixels(const xn::MapMetaData& frame)
{
    const xn::OutputMetaData& output = frame;
    if (!output.Data() || frame.XRes() == 0)
        return {};
    // Bytes, over 2 per pixel, over the width: 153600 bytes of a 320x240 frame under a description
    // of 640x480 give 153600 / 2 / 640 = 120 rows, not 480.
    const XnUInt32 rows = frame.DataSize() / sizeof(uint16_t) / frame.XRes();
    return cv::Mat(std::min(rows, frame.YRes()), frame.XRes(), CV_16U,
                   const_cast<XnUInt8*>(output.Data()));
}

} // namespace

cv::Mat viewFrame(const xn::MapMetaData& frame, cv::Size size)
{
    const cv::Mat pixels = deliveredPixels(frame);
    const cv::Point offset(frame.XOffset(), frame.YOffset());
    if (pixels.size() == size && offset == cv::Point())
        return pixels;

    cv::Mat whole = cv::Mat::zeros(size, CV_16U);
    // A 320x240 crop at (160, 120) covers that rectangle of a 640x480 image; minus the offset, it
    // starts at the crop's own (0, 0). The intersection keeps both regions inside their images, as
    // OpenCV demands.
    const cv::Rect covered = cv::Rect(offset, pixels.size()) & cv::Rect({}, size);
    if (!covered.empty())
        pixels(covered - offset).copyTo(whole(covered));
    return whole;
}

cv::Mat copyFrame(const xn::MapMetaData& frame)
{
    // The clone is needed because viewFrame may return a view that shares the node's buffer.
    return viewFrame(frame, cv::Size(frame.FullXRes(), frame.FullYRes())).clone();
}

cv::Size sizeOf(const XnMapOutputMode& mode)
{
    return cv::Size(mode.nXRes, mode.nYRes);
}

XnFieldOfView fieldOfView(const xn::DepthGenerator& depth)
{
    XnFieldOfView result{};
    if (const XnStatus status = depth.GetFieldOfView(result); status != XN_STATUS_OK) {
        throw std::runtime_error(std::string("The depth node gives no field of view: ") +
                                 xnGetStatusString(status));
    }
    return result;
}

float focalLength(const XnFieldOfView& fieldOfView, int width)
{
    const auto focal = static_cast<float>(0.5 * width / std::tan(fieldOfView.fHFOV / 2));
    // 1 rad at 640 pixels gives 320 / tan(0.5), about 586. An angle of 0 gives infinity, and one
    // somewhat beyond half a turn a negative value.
    if (!(std::isfinite(focal) && focal > 0)) {
        throw std::runtime_error("The depth node's horizontal field of view of " +
                                 std::to_string(fieldOfView.fHFOV) + " rad at a width of " +
                                 std::to_string(width) +
                                 " pixels gives no finite, positive focal length");
    }
    return focal;
}

std::vector<XnUserID> listUsers(XnNodeHandle userNode)
{
    constexpr XnUInt16 MAX_USERS = 100;

    std::vector<XnUserID> users(MAX_USERS);
    XnUInt16 count = MAX_USERS;
    const XnStatus status = xnGetUsers(userNode, users.data(), &count);
    // The count goes in as the room in the array and comes out as the number of users.
    users.resize(status == XN_STATUS_OK ? std::min(count, MAX_USERS) : 0);
    return users;
}

std::optional<XnSkeletonJointPosition> readJoint(XnNodeHandle userNode, XnUserID user,
                                                 XnSkeletonJoint joint)
{
    XnSkeletonJointPosition result{};
    if (xnGetSkeletonJointPosition(userNode, user, joint, &result) != XN_STATUS_OK)
        return std::nullopt;
    const XnPoint3D& at = result.position;
    if (!std::isfinite(at.X) || !std::isfinite(at.Y) || !std::isfinite(at.Z))
        return std::nullopt;
    return result;
}

} // namespace qel::module
