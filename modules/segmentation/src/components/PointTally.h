#pragma once

#include "segmentation_interface/BoundingBox.h"

namespace qel::segmentation {

/// The number, the mean and the bounds of the points of one component or one person.
struct PointTally {
    int count = 0;
    cv::Point3d sum;
    BoundingBox box;

    void add(const cv::Point3f& point)
    {
        ++count;
        sum += cv::Point3d(point);
        box.include(point);
    }

    /// Needs at least one point.
    cv::Point3f mean() const { return sum / count; }
};

} // namespace qel::segmentation
