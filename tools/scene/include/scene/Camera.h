#pragma once

#include <opencv2/core.hpp>

namespace qel::scene {

/// A pinhole depth camera with square pixels and its principal point at the centre of the image.
///
/// Two frames are used throughout, both in millimetres, with x to the image's right and y up. The
/// room's frame has its origin on the floor below the camera and z level, away from the camera.
/// The camera's frame has its origin at the lens and z along the optical axis.
struct Camera {
    cv::Size size{640, 480};
    float heightMm = 1000;            ///< Above the floor.
    float pitchDegrees = 0;           ///< Positive looks down.
    double horizontalFov = 1.0146394; ///< Radians; this one is 575.7 pixels at a width of 640.

    double focalLength() const; ///< Pixels of this camera's image.
    double verticalFov() const; ///< Radians.

    /// Turns a direction of the room's frame into the camera's.
    cv::Matx33f rotation() const;
    cv::Point3f toCamera(const cv::Point3f& inRoom) const;
    cv::Point3f toRoom(const cv::Point3f& inCamera) const;
    /// The column and row at which a point of the camera's frame is seen.
    cv::Point2f project(const cv::Point3f& inCamera) const;

    /// The floor's upward unit normal n in the camera's frame: n . p + `heightMm` = 0 on the floor.
    cv::Point3f floorNormal() const { return rotation() * cv::Point3f(0, 1, 0); }
};

} // namespace qel::scene
