#pragma once

#include "floor/FloorDetector.h"
#include "floor/FloorRansac.h"
#include "floor/GroundGrid.h"

namespace qel::segmentation_experimental {

/// Fits a plane to the lowest points of each frame and filters the fits over time. A fit that
/// fails or disagrees with the one before is a failure, and one that agrees makes up for one. The
/// floor is updated only without failures outstanding, and is withdrawn at the fourth.
class FloorDetector3D : public FloorDetector {
public:
    explicit FloorDetector3D(const UserSegmentatorParams& params);

    void cut(cv::Mat depth, cv::Mat& out) override;
    bool detect(const cv::Mat& depth) override;
    void cutDetectedFloor(cv::Mat& depth) const override;
    void cutFloor(cv::Mat& depth, const float point[3], const float normal[3]) const override;
    void getFloor(float point[3], float normal[3]) const override;

private:
    Camera cameraOf(const cv::Mat& depth) const;
    bool blendIn(const Plane& fit);

    const UserSegmentatorParams _params;
    const float _distanceThreshold; ///< Millimetres above the floor that are cut with it.
    const float _angleThreshold;    ///< Radians by which two fits that agree differ at most.

    GroundGrid _grid;
    FloorRansac _ransac;
    int _failures = 0;
    std::optional<Plane> _plane;         ///< The filtered fit; nothing before the first.
    std::optional<Plane> _acceptedPlane; ///< What is reported.
};

} // namespace qel::segmentation_experimental
