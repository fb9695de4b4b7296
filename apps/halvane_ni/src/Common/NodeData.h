#pragma once

#include <XnCppWrapper.h>

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace qel::module {

// Reading other nodes, as any application would.

/// The node's current frame as a CV_16U image of `size`, which may be a view of the node's buffer.
/// A cropped frame lies at its offset, and whatever the node did not deliver is 0.
cv::Mat viewFrame(const xn::MapMetaData& frame, cv::Size size);

/// A copy of the node's current frame at its full resolution.
cv::Mat copyFrame(const xn::MapMetaData& frame);

cv::Size sizeOf(const XnMapOutputMode& mode);

/// The depth node's field of view, in radians. Throws if the node cannot give it.
XnFieldOfView fieldOfView(const xn::DepthGenerator& depth);

/// The focal length, in pixels of an image that is `width` wide. Throws unless it is finite and
/// positive: a field of view of 0, or of half a turn or more, describes no camera.
float focalLength(const XnFieldOfView& fieldOfView, int width);

/// The users in the order in which the node lists them; none if it refuses.
std::vector<XnUserID> listUsers(XnNodeHandle userNode);

/// Nothing if the node refuses, or gives a position that is not finite.
std::optional<XnSkeletonJointPosition> readJoint(XnNodeHandle userNode, XnUserID user,
                                                 XnSkeletonJoint joint);

} // namespace qel::module
