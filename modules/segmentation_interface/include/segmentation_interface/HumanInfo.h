#pragma once

#include "segmentation_interface/BoundingBox.h"

#include <opencv2/core.hpp>

/// One person as the classic segmentations track them. Points are in millimetres in the camera's
/// frame: x to the image's right, y up, z away.
struct HumanInfo {
    cv::Point3f center;          ///< Mean of the person's pixels when they were last seen.
    cv::Point3f predictedCenter; ///< Where the centre is expected next; 0 until the first update.
    cv::Point3f creationCenter;
    cv::Point3f previousCenter;
    BoundingBox box;
    BoundingBox previousBox;
    int id = 0;            ///< The person's value in the label map, from 1.
    int age = 0;           ///< Tracker updates in which the person was matched.
    int missedFrames = 0;  ///< Frames since the person was last seen.
    int segmentIndex = 0;  ///< The segment matched in this frame, 0 for none.
    bool reported = false; ///< False while the person is tentative and not handed out.
};
