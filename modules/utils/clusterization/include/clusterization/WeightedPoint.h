#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace qel::utils::clusterization {

/// A point with its share of the evidence, such as one vote for a joint's position.
template <typename Point>
struct WeightedPoint {
    Point point; ///< Millimetres.
    float weight = 0;
};

template <typename Point>
using WeightedPoints = std::vector<WeightedPoint<Point>>;

template <typename Point>
float squaredDistance(const Point& a, const Point& b)
{
    const Point difference = a - b;
    return difference.dot(difference);
}

/// The mean of the positions, whatever their weights; the origin if there are none.
template <typename Point>
Point plainMean(const WeightedPoints<Point>& points)
{
    cv::Point3d sum;
    for (const auto& weighted : points)
        sum += cv::Point3d(weighted.point);
    return points.empty() ? Point() : Point(sum / static_cast<double>(points.size()));
}

} // namespace qel::utils::clusterization
