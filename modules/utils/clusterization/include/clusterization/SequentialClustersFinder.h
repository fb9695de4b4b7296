#pragma once

#include "clusterization/AbstractClustersFinder.h"

namespace qel::utils::clusterization {

/// Cuts the cloud at the gaps of its histogram along x, y and z in turn, until the pieces hold
/// together, and gives the heaviest piece as its only cluster.
template <typename Point>
class SequentialClustersFinder : public AbstractClustersFinder<Point> {
public:
    static constexpr int clustersCount = 1;

    /// Throws `std::runtime_error` for a negative weight.
    std::vector<Cluster> find(WeightedPoints<Point>& points, const Point& start,
                              int maxPoints) override;
};

} // namespace qel::utils::clusterization
