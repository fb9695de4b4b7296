#pragma once

#include "records/SegmentsInfo.h"
#include "tracking/PointCloud.h"

namespace qel::segmentation_experimental {

struct TrackingInfo;

/// Remembers where in space each user, and the rest of the scene, was in the last tracked frame.
/// All distances are squared, in mm², and `FLT_MAX` where there is no point to measure to.
class Indexator {
public:
    /// Indexes each superpixel's centre under the user at its first pixel. Does not read the
    /// working depth, which the next frame may already be overwriting.
    void process(const SegmentsInfo& info, const TrackingInfo& tracking);
    /// Indexes every measured pixel instead.
    void indexPixels(const SegmentsInfo& info, const TrackingInfo& tracking);
    void clear();

    /// The user of the nearest point; 0 if that is nobody's or there is none.
    int nearestLabel(const cv::Point3f& point, float* distance = nullptr) const;
    /// The user, or 0, that most of the `count` nearest points belong to.
    int voteLabel(const cv::Point3f& point, size_t count) const;
    /// The user, or 0, that most of the points within the radius belong to.
    int radiusVoteLabel(const cv::Point3f& point, float squaredRadius) const;

    float distanceToUser(const cv::Point3f& point, int userId) const;
    /// Returns the distance. `nearest` becomes 0 if that is not a user with points.
    float nearestPointOfUser(const cv::Point3f& point, int userId, cv::Point3f& nearest) const;
    /// 0 if no user has points.
    int nearestUser(const cv::Point3f& point) const;
    /// Returns the distance. `nearest` is left alone if no user has points.
    float nearestUserPoint(const cv::Point3f& point, cv::Point3f& nearest) const;

private:
    void clearPoints();
    void add(const cv::Point3f& point, int userId);
    void build();
    int majority(const std::vector<size_t>& indices) const;

    PointCloud _points;
    std::vector<int> _labels; ///< The user of each of `_points`.
    PerUser<PointCloud> _userPoints;
};

} // namespace qel::segmentation_experimental
