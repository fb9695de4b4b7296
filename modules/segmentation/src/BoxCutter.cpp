/*
 * Clears the depth pixels under the bottom face of a tilted box and tells which users stand
 * outside the box. The constructor derives the plane of the bottom face once; each cut marks the
 * pixels below that plane in a mask and zeroes them in the output. The test of users goes by the
 * box itself, through the same rotation.
 */
#include "BoxCutter.h"

#include "math/PointCloud.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace qel::segmentation {
namespace {

using utils::math::Plane;

BoxCutter::Box readBox(const utils::io::JsonNode& node)
{
    BoxCutter::Box box;
    box.center = {node.get<float>("x"), node.get<float>("y"), node.get<float>("z")};
    box.width = node.get<float>("width");
    box.height = node.get<float>("height");
    box.depth = node.get<float>("depth");
    box.alpha = node.get<float>("alpha");
    box.beta = node.get<float>("beta");
    return box;
}

/// From the camera's axes to the box's.
cv::Matx33f rotationOf(const BoxCutter::Box& box)
{
    const float cosA = std::cos(box.alpha), sinA = std::sin(box.alpha);
    const float cosB = std::cos(box.beta), sinB = std::sin(box.beta);
    const cv::Matx33f aboutZ(cosA, -sinA, 0, sinA, cosA, 0, 0, 0, 1);
    const cv::Matx33f aboutX(1, 0, 0, 0, cosB, sinB, 0, -sinB, cosB);
    return aboutZ * aboutX;
}

// Negating both parts leaves the plane in place, so up.dot(p) + offset is negative for a point p
// beneath it, whichever way the given normal pointed.
Plane facingUp(const Plane& plane)
{
    return plane.normal.y < 0 ? Plane{-plane.normal, -plane.offset} : plane;
}

} // namespace

BoxCutter::BoxCutter(const utils::io::JsonNode& box, const UserSegmentatorParams& params)
    : BoxCutter(readBox(box), params)
{}

BoxCutter::BoxCutter(const Box& box, const UserSegmentatorParams& params)
    : _box(box), _bottom(bottomPlane(box)), _horizontalFov(params.horizontalFov)
{}

bool BoxCutter::isInside(const Box& box, const cv::Point3f& point)
{
    const cv::Point3f local = rotationOf(box) * (point - box.center);
    return std::abs(local.x) < box.width / 2 && std::abs(local.y) < box.height / 2 &&
           std::abs(local.z) < box.depth / 2;
}

// The transposed rotation is the inverse one and takes the box's down to the camera's axes. An
// unrotated box of height 2000 centred at y = 0 gives the normal (0, -1, 0) and the offset -1000,
// which is the plane y = -1000.
Plane BoxCutter::bottomPlane(const Box& box)
{
    const cv::Point3f down = rotationOf(box).t() * cv::Point3f(0, -1, 0);
    return {down, -down.dot(box.center) - box.height / 2};
}

void BoxCutter::cut(cv::Mat depth, cv::Mat& out)
{
    markPixelsBelow(depth);
    if (out.empty())
        depth.copyTo(out);
    // `out` may differ in size from `depth`; nearest-neighbour scaling keeps the marks at 0 or
    // 255.
    if (out.size() != _mask.size())
        cv::resize(_mask, _mask, out.size(), 0, 0, cv::INTER_NEAREST);
    out.setTo(0, _mask);
}

bool BoxCutter::isCut(const halvane::User& user)
{
    return !isInside(_box, {user.X, user.Y, user.Z});
}

void BoxCutter::markPixelsBelow(const cv::Mat_<uint16_t>& depth)
{
    const cv::Size size = depth.size();
    const float perPixel =
        1 / utils::math::PointCloud::focalFromFov(static_cast<float>(size.width), _horizontalFov);
    const auto [up, offset] = facingUp(_bottom);

    _mask.create(size);
    for (int row = 0; row < size.height; ++row) {
        const uint16_t* depths = depth[row];
        uint8_t* marks = _mask[row];
        const float rowClimb = up.y * perPixel * static_cast<float>(size.height / 2 - row) + up.z;
        for (int column = 0; column < size.width; ++column) {
            // How far the pixel's ray climbs above the plane for each millimetre of depth.
            const float climb =
                up.x * perPixel * static_cast<float>(column - size.width / 2) + rowClimb;
            const float z = depths[column];
            // With an offset of 1000, a ray that climbs -0.2 is marked at depth 6000 (-1200) and
            // kept at 4000 (-800).
            marks[column] = z != 0 && z * climb < -offset ? 255 : 0;
        }
    }
}

} // namespace qel::segmentation
