#pragma once

#include "clusterization/WeightedPoint.h"

namespace qel::utils::clusterization {

struct Cluster {
    cv::Point3f center; ///< Millimetres; the origin if nothing was found.
    /// The sequential finder gives the weight of the points. The others give 1, or 0 for a slot
    /// that they never reached.
    float weight = 0;
    int pointsCount = 0;
};

/// Reduces a cloud of points to a few centres. A finder keeps scratch state, and so serves one
/// thread. All finders exist for `cv::Point3f` only.
template <typename Point>
class AbstractClustersFinder {
public:
    virtual ~AbstractClustersFinder() = default;

    /// One slot for each cluster that the finder is set to look for, in the order found. `start` is
    /// where a mean shift begins; `maxPoints` limits what the cubic finder reads, 0 meaning all.
    virtual std::vector<Cluster> find(WeightedPoints<Point>& points, const Point& start,
                                      int maxPoints) = 0;
};

} // namespace qel::utils::clusterization
