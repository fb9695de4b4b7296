#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace qel::gesture_recognition {

/// One hand in one frame. Positions are in millimetres, y up and z away from the camera.
struct HandFrame {
    /// Takes the next frame number of the process; a copy keeps the number.
    HandFrame();

    cv::Point handPixel;        ///< Column and row in `depthMap`.
    cv::Point3f handPosition;   ///< A movement towards the larger x is the gesture "left".
    cv::Point3d handPosition3d; ///< The same point.
    cv::Point3d headPosition3d;
    cv::Mat depthMap; ///< CV_16U or empty; copies of the record share it.
    uint32_t frameNumber;
};

/// A hand that was found in a depth map, without a skeleton. Positions are in millimetres: x to the
/// image's right, y up, z away from the camera.
struct HandPoint {
    cv::Point pixel;       ///< Of the last hand that was found.
    cv::Point3f position;  ///< (0, 0, 0) if there is no hand.
    cv::Point3f bodyPoint; ///< Above the body's centre at the height of the head.
};

} // namespace qel::gesture_recognition
