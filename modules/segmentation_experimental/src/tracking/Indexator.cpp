/*
 * Keeps labelled 3D points of a tracked frame and answers which user is near a given point. Each
 * fill clears the old points, adds new ones and then builds the search structures, in that order.
 * A point is stored twice, in one cloud of everything for the label queries and in a cloud of its
 * own user for the distance queries. Id 0 has such a cloud too, which holds the rest of the scene.
 */
#include "tracking/Indexator.h"

#include "CpuMeasurement.h"
#include "Fatal.h"
#include "tracking/TrackingInfo.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace qel::segmentation_experimental {

// Needs `tracking.labels` at the size of the superpixel map, since both are read at the same row
// and column. Superpixel labels must be valid indices into `info.superpixels`.
void Indexator::process(const SegmentsInfo& info, const TrackingInfo& tracking)
{
    measureAsSegmentation();
    if (info.superpixelLabels.empty())
        exitWithError("Indexator::Empty pixmap");

    clearPoints();
    std::vector<uint8_t> met(info.superpixels.size());
    for (int row = 0; row < info.superpixelLabels.rows; ++row) {
        const uint16_t* superpixels = info.superpixelLabels[row];
        for (int col = 0; col < info.superpixelLabels.cols; ++col) {
            const int index = superpixels[col];
            if (met[index])
                continue;
            // Marked before the test for emptiness, so that each superpixel is handled once, at
            // its first pixel in row order.
            met[index] = true;
            if (info.superpixels[index].pixelCount > 0)
                add(info.superpixels[index].center, tracking.labels(row, col));
        }
    }
    build();
}

void Indexator::indexPixels(const SegmentsInfo& info, const TrackingInfo& tracking)
{
    const Camera camera(info.params, info.workingDepth.size());
    cv::Mat1w depth, labels;
    // Nearest-neighbour sampling matters for both maps: blending would invent user ids, and depths
    // that float between two surfaces.
    cv::resize(tracking.depth, depth, info.workingDepth.size(), 0, 0, cv::INTER_NEAREST);
    cv::resize(tracking.labels, labels, info.workingDepth.size(), 0, 0, cv::INTER_NEAREST);

    clearPoints();
    for (int row = 0; row < depth.rows; ++row) {
        for (int col = 0; col < depth.cols; ++col) {
            if (depth(row, col) != 0)
                add(camera.toRealWorld({col, row}, depth(row, col)), labels(row, col));
        }
    }
    build();
}

void Indexator::clear()
{
    // Building the emptied clouds as well keeps searches from working on the points of the last
    // fill.
    clearPoints();
    build();
}

void Indexator::clearPoints()
{
    _labels.clear();
    _points.points.clear();
    for (PointCloud& cloud : _userPoints)
        cloud.points.clear();
}

void Indexator::add(const cv::Point3f& point, int userId)
{
    // Such a point is dropped from all the containers at once. `_labels` and `_points` must stay
    // the same length, as a match's index in one is used in the other.
    if (userId > MAX_USER_ID)
        return;
    _labels.push_back(userId);
    _points.points.push_back(point);
    _userPoints[userId].points.push_back(point);
}

void Indexator::build()
{
    _points.build();
    for (PointCloud& cloud : _userPoints)
        cloud.build();
}

int Indexator::nearestLabel(const cv::Point3f& point, float* distance) const
{
    const PointCloud::Match match = _points.nearest(point);
    if (distance)
        *distance = match.squaredDistance;
    return match.found() ? _labels[match.index] : 0;
}

int Indexator::voteLabel(const cv::Point3f& point, size_t count) const
{
    return _labels.empty() ? 0 : majority(_points.nearest(point, count));
}

int Indexator::radiusVoteLabel(const cv::Point3f& point, float squaredRadius) const
{
    return majority(_points.within(point, squaredRadius));
}

// The largest group wins, even with less than half the votes. On a tie the lowest id wins, so
// nobody beats a user, and without any votes the result is 0.
int Indexator::majority(const std::vector<size_t>& indices) const
{
    PerUser<int> votes{};
    for (const size_t index : indices)
        ++votes[_labels[index]];
    return static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
}

float Indexator::distanceToUser(const cv::Point3f& point, int userId) const
{
    // Unlike `nearestPointOfUser`, this accepts 0 and then measures to the rest of the scene.
    if (userId != 0 && !isUserId(userId))
        return FLT_MAX;
    return _userPoints[userId].nearest(point).squaredDistance;
}

float Indexator::nearestPointOfUser(const cv::Point3f& point, int userId,
                                    cv::Point3f& nearest) const
{
    const auto match = isUserId(userId) ? _userPoints[userId].nearest(point) : PointCloud::Match();
    nearest = match.found() ? _userPoints[userId].points[match.index] : cv::Point3f();
    return match.squaredDistance;
}

int Indexator::nearestUser(const cv::Point3f& point) const
{
    int nearest = 0;
    float nearestDistance = FLT_MAX;
    for (int userId = 1; userId <= MAX_USER_ID; ++userId) {
        const float distance = distanceToUser(point, userId);
        // A user without points is at `FLT_MAX` and can never win this strict comparison; between
        // equally near users the lower id stays.
        if (distance < nearestDistance) {
            nearest = userId;
            nearestDistance = distance;
        }
    }
    return nearest;
}

float Indexator::nearestUserPoint(const cv::Point3f& point, cv::Point3f& nearest) const
{
    const int userId = nearestUser(point);
    return userId != 0 ? nearestPointOfUser(point, userId, nearest) : FLT_MAX;
}

} // namespace qel::segmentation_experimental
