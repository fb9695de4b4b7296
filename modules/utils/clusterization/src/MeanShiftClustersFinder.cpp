/*
 * Climbs from a start point to a peak of weighted point density nearby, by moving the centre to
 * the kernel-weighted mean around it until it settles. The first finder then drops the points
 * within the bandwidth of that peak and climbs again from the mean of the rest, once per cluster.
 * The second climbs just once, from a start that it adds to the cloud, and leaves further clusters
 * to a `cubicFinder` that must be set beforehand.
 */
#include "clusterization/MeanShiftClustersFinder.h"

#include "WeightedMean.h"

#include <algorithm>
#include <cassert>
#include <optional>

namespace qel::utils::clusterization {
namespace {

/// The kernel-weighted mean of the points around `center`, if they weigh anything.
template <typename Kernel, typename Point>
std::optional<Point> localMean(const WeightedPoints<Point>& points, const Point& center,
                               const MeanShiftSettings& settings)
{
    constexpr float LEAST_DENSITY = 0.001f;
    const auto squaredCutoff = static_cast<float>(settings.cutoff * settings.cutoff);
    const auto perSquaredWidth = static_cast<float>(1 / (settings.bandwidth * settings.bandwidth));

    // Offsets from the centre are summed, which are small enough for single precision.
    Point pull;
    float density = 0;
    for (const auto& [point, weight] : points) {
        const Point offset = point - center;
        const float squaredLength = offset.dot(offset);
        if (squaredLength <= squaredCutoff) {
            const float share = weight * Kernel()(squaredLength * perSquaredWidth);
            pull += offset * share;
            density += share;
        }
    }
    // With no point in reach this divides zero by zero. The NaN is not used, since the density
    // test below then fails.
    const Point mean = center + pull / density;
    if (density > LEAST_DENSITY && std::isfinite(mean.dot(mean)))
        return mean;
    return std::nullopt;
}

// A climb that loses its points ends at the origin, and the points are then counted there. The
// weight is 1 either way, so it does not tell a found mode from a lost one.
template <typename Kernel, typename Point>
Cluster findMode(const WeightedPoints<Point>& points, Point center,
                 const MeanShiftSettings& settings)
{
    constexpr int MAX_MOVES = 100;
    constexpr float SETTLED_MM = 1;

    for (int move = 0; move < MAX_MOVES; ++move) {
        const std::optional<Point> mean = localMean<Kernel>(points, center, settings);
        // Has to be worked out before `center` is overwritten. A missing mean also ends the climb.
        const bool settled = !mean || squaredDistance(*mean, center) <= SETTLED_MM * SETTLED_MM;
        center = mean.value_or(Point());
        if (settled)
            break;
    }

    const double squaredWidth = settings.bandwidth * settings.bandwidth;
    const auto count = std::count_if(points.begin(), points.end(), [&](const auto& weighted) {
        return squaredDistance(weighted.point, center) < squaredWidth;
    });
    return {center, 1, static_cast<int>(count)};
}

template <typename Point>
void copyFarPoints(const WeightedPoints<Point>& points, const Point& center, double distance,
                   WeightedPoints<Point>& farPoints)
{
    farPoints.clear();
    for (const auto& weighted : points) {
        if (squaredDistance(weighted.point, center) > distance * distance)
            farPoints.push_back(weighted);
    }
}

} // namespace

template <typename Point, typename Kernel>
std::vector<Cluster> MeanShiftClustersFinder<Point, Kernel>::find(WeightedPoints<Point>& points,
                                                                  const Point& start, int)
{
    std::vector<Cluster> clusters(std::max(settings.clustersCount, 0));
    WeightedPoints<Point> remaining = points, farPoints;
    Point from = start;
    // Once the cloud is used up, the mean of nothing is the origin, and the clusters still due
    // come out there with no points, so the result keeps its length.
    for (Cluster& cluster : clusters) {
        cluster = findMode<Kernel>(remaining, from, settings);
        copyFarPoints(remaining, cluster.center, settings.bandwidth, farPoints);
        remaining.swap(farPoints);
        from = WeightedMean(remaining).mean();
    }
    return clusters;
}

template <typename Point, typename Kernel>
MeanShiftCubicClustersFinder<Point, Kernel>::MeanShiftCubicClustersFinder(
    const MeanShiftSettings& settings)
    : settings(settings)
{
    _farPoints.reserve(CubicClustersFinder<Point>::MAX_POINTS);
}

template <typename Point, typename Kernel>
std::vector<Cluster>
MeanShiftCubicClustersFinder<Point, Kernel>::find(WeightedPoints<Point>& points, const Point& start,
                                                  int)
{
    if (settings.clustersCount < 1)
        return {};
    // The caller's cloud grows by this point. It gives the first move at least one point at
    // distance zero.
    points.push_back({start, START_WEIGHT});
    const Cluster nearest = findMode<Kernel>(points, points.back().point, settings);
    if (settings.clustersCount == 1)
        return {nearest};

    assert(cubicFinder);
    copyFarPoints(points, nearest.center, settings.bandwidth, _farPoints);
    // One cluster is already found, so three wanted leave two for the cubic search. Its own count
    // and radius are overwritten on each such call.
    cubicFinder->clustersCount = settings.clustersCount - 1;
    cubicFinder->radius = static_cast<float>(settings.bandwidth);
    std::vector<Cluster> clusters = cubicFinder->search(_farPoints);
    clusters.insert(clusters.begin(), nearest);
    return clusters;
}

template class MeanShiftClustersFinder<cv::Point3f>;
template class MeanShiftCubicClustersFinder<cv::Point3f>;

} // namespace qel::utils::clusterization
