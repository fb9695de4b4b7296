/*
 * Pinhole projection and the change between the room's frame and the camera's. The camera stands
 * `heightMm` above the room's origin, so toCamera subtracts that point before it rotates, and
 * toRoom undoes the two steps in the opposite order.
 */
#include "scene/Camera.h"

#include "Geometry.h"

namespace qel::scene {

double Camera::focalLength() const
{
    return size.width / 2.0 / std::tan(horizontalFov / 2);
}

double Camera::verticalFov() const
{
    return 2 * std::atan(size.height / 2.0 / focalLength());
}

cv::Matx33f Camera::rotation() const
{
    return pitch(-pitchDegrees);
}

cv::Point3f Camera::toCamera(const cv::Point3f& inRoom) const
{
    return rotation() * (inRoom - cv::Point3f(0, heightMm, 0));
}

cv::Point3f Camera::toRoom(const cv::Point3f& inCamera) const
{
    return rotation().t() * inCamera + cv::Point3f(0, heightMm, 0);
}

cv::Point2f Camera::project(const cv::Point3f& inCamera) const
{
    const double pixelsPerMm = focalLength() / inCamera.z;
    // Rows count downwards while y points up, hence the minus.
    return cv::Point2d(size.width / 2.0 + inCamera.x * pixelsPerMm,
                       size.height / 2.0 - inCamera.y * pixelsPerMm);
}

} // namespace qel::scene
