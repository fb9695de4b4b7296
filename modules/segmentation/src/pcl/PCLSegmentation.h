#pragma once

#include "math/PointCloud.h"
#include "segmentation/SegmentationSettings.h"
#include "segmentation_interface/Segmentation.h"
#include "tracking/UserTracker.h"

namespace qel::segmentation {

/// A diagnostic view of the scene's surfaces, which finds nobody. Each frame it draws the
/// well-linked cells of a `SurfaceGrid` and prints the milliseconds that the grid took.
class PCLSegmentation final : public Segmentation {
public:
    static constexpr const char* TYPE_NAME = "PCLSegmentation";

    /// `pointCloud` must outlive the segmentation. `settings.maxDistance` must be at least 20.
    PCLSegmentation(const utils::math::PointCloud* pointCloud,
                    const SegmentationSettings& settings);

    /// `depth` has the point cloud's size. Leaves `labels` alone and returns 0.
    int process(const cv::Mat_<short>& depth, cv::Mat& labels) override;
    void removeUser(int userId) override;
    void getHumans(std::vector<HumanInfo>& humans) override;

private:
    void show(const std::vector<cv::Point3f>& points) const;

    const utils::math::PointCloud& _pointCloud;
    int _maxDistance;
    UserTracker _tracker;
    cv::Mat _x, _y;
};

} // namespace qel::segmentation
