#pragma once

#include "math/PointCloud.h"

#include <opencv2/core.hpp>

namespace qel::segmentation {

/// Finds the floor in a sequence of depth maps (millimetres, of the point cloud's size) and takes
/// it out of them, so that it does not join everything that stands on it.
class IFloorDetector {
public:
    /// The `margin` that the segmentations ask for, in millimetres.
    static constexpr int USUAL_MARGIN = 50;

    virtual ~IFloorDetector() = default;

    /// Comes before the first frame. `pointCloud` is borrowed and must outlive the detector.
    virtual void setPointCloud(const utils::math::PointCloud* pointCloud) = 0;

    virtual void detect(const cv::Mat_<short>& depth) = 0;

    /// Writes into `out` the depth with the floor's pixels set to 0. `margin` is only a hint.
    virtual void cutFloor(const cv::Mat_<short>& depth, cv::Mat_<short>& out, int margin) = 0;

    /// The frames left until a new floor counts as settled; 0 once it does.
    virtual int floorChanged() const = 0;

    /// A point of the floor and its unit normal, which points down, in the camera's frame.
    /// Leaves both as they are if no plane is known.
    virtual void getFloor(cv::Point3f& point, cv::Point3f& normal) const = 0;

    /// As `getFloor`, but the point as column, row and depth, and only if the optical axis meets
    /// the floor's plane.
    virtual void getFloorProjective(cv::Point3f& point, cv::Point3f& normal) const = 0;

protected:
    static constexpr int SETTLING_FRAMES = 15;
};

/// Writes `depth` less its floor into `out`, and tells whether the floor is still settling.
/// With a null `detector` the depth is copied and the floor never changes.
inline bool removeFloor(IFloorDetector* detector, const cv::Mat_<short>& depth,
                        cv::Mat_<short>& out)
{
    if (!detector) {
        depth.copyTo(out);
        return false;
    }
    detector->detect(depth);
    detector->cutFloor(depth, out, IFloorDetector::USUAL_MARGIN);
    return detector->floorChanged() != 0;
}

} // namespace qel::segmentation
