#pragma once

#include <opencv2/core.hpp>

#include <cfloat>
#include <memory>
#include <vector>

namespace qel::segmentation_experimental {

/// Real-world points with a kd-tree over them. Searches answer for the points of the last `build`.
class PointCloud {
public:
    struct Match {
        bool found() const { return squaredDistance < FLT_MAX; }

        size_t index = 0;
        float squaredDistance = FLT_MAX; ///< mm².
    };

    PointCloud();
    ~PointCloud();

    void build();

    Match nearest(const cv::Point3f& query) const;
    /// Always `count` indices, the nearest first; 0 for those that the cloud is short of.
    std::vector<size_t> nearest(const cv::Point3f& query, size_t count) const;
    std::vector<size_t> within(const cv::Point3f& query, float squaredRadius) const;

    std::vector<cv::Point3f> points;

private:
    struct Tree;
    const std::unique_ptr<Tree> _tree; ///< Refers to `points`, so a cloud cannot be moved.
};

} // namespace qel::segmentation_experimental
