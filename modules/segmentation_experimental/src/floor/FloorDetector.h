#pragma once

#include "segmentation_interface/Cutters.h"

namespace qel::segmentation_experimental {

/// Finds the floor in depth maps (CV_16UC1, millimetres) and removes it from them. Planes are in
/// the camera's frame with X to the image's right, whether or not the camera is mirrored.
class FloorDetector : public segmentation::HardCutter {
public:
    /// Takes one more frame into account, and says whether a floor is known now.
    virtual bool detect(const cv::Mat& depth) = 0;

    /// `cutFloor` with the detected floor.
    virtual void cutDetectedFloor(cv::Mat& depth) const = 0;

    /// Sets to 0 whatever lies on or below the plane; a zero normal cuts nothing.
    /// The only operation that may run while another thread is in `detect`.
    virtual void cutFloor(cv::Mat& depth, const float point[3], const float normal[3]) const = 0;

    /// The normal points up and has about unit length. All 0 while no floor is known.
    virtual void getFloor(float point[3], float normal[3]) const = 0;
};

} // namespace qel::segmentation_experimental
