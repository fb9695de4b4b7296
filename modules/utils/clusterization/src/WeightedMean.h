#pragma once

#include "clusterization/WeightedPoint.h"

namespace qel::utils::clusterization {

/// A weight or a length that is not above this counts as none.
constexpr double NEGLIGIBLE = 1e-8;

/// A running weighted mean.
struct WeightedMean {
    cv::Point3d sum;
    double weight = 0;
    int count = 0;

    WeightedMean() = default;
    explicit WeightedMean(const WeightedPoints<cv::Point3f>& points)
    {
        for (const auto& point : points)
            add(point);
    }

    void add(const WeightedPoint<cv::Point3f>& point)
    {
        sum += cv::Point3d(point.point) * point.weight;
        weight += point.weight;
        ++count;
    }

    bool hasWeight() const { return weight > NEGLIGIBLE; }
    /// The origin if there is no weight.
    cv::Point3f mean() const { return hasWeight() ? sum / weight : cv::Point3d(); }
};

} // namespace qel::utils::clusterization
