#pragma once

#include "clusterization/AbstractClustersFinder.h"

namespace qel::utils::clusterization {

/// Finds the heaviest cube of a coarse grid, gathers the points around it, and goes on with the
/// rest. It needs no start, and its cost is bounded whatever the cloud.
template <typename Point>
class CubicClustersFinder : public AbstractClustersFinder<Point> {
public:
    /// Points beyond this many take no part.
    static constexpr int MAX_POINTS = 3000;
    static constexpr float DEFAULT_CELL_LIMIT_MM = 20;

    CubicClustersFinder(int clustersCount, float radius);

    std::vector<Cluster> find(WeightedPoints<Point>& points, const Point& /*start*/,
                              int maxPoints) override
    {
        return search(points, DEFAULT_CELL_LIMIT_MM, maxPoints);
    }

    /// As `find`, on a grid whose cells are at least `cellLimit` millimetres wide.
    std::vector<Cluster> search(const WeightedPoints<Point>& points,
                                float cellLimit = DEFAULT_CELL_LIMIT_MM, int maxPoints = 0);

    int clustersCount;
    float radius; ///< Millimetres around a seed within which its points are gathered.

private:
    WeightedPoints<Point> _remaining;
    std::vector<double> _summedWeights;
};

} // namespace qel::utils::clusterization
