#pragma once

#include "clusterization/CubicClustersFinder.h"
#include "clusterization/GaussianParzenKernel.h"

namespace qel::utils::clusterization {

/// What the mean-shift finders look for. A mode with no weight around it is lost, and is reported
/// at the origin.
struct MeanShiftSettings {
    int clustersCount;
    double bandwidth; ///< Millimetres: the kernel's width, and the radius of a cluster.
    double cutoff;    ///< Millimetres beyond which a point does not pull.
};

/// Climbs from the start to a mode of the density, drops that mode's points, and climbs again from
/// the mean of the rest.
template <typename Point, typename Kernel = GaussianParzenKernel>
class MeanShiftClustersFinder : public AbstractClustersFinder<Point> {
public:
    explicit MeanShiftClustersFinder(const MeanShiftSettings& settings) : settings(settings) {}

    std::vector<Cluster> find(WeightedPoints<Point>& points, const Point& start,
                              int maxPoints) override;

    MeanShiftSettings settings;
};

/// Follows the mode nearest to the start, and looks for rivals elsewhere with a cubic finder.
template <typename Point, typename Kernel = GaussianParzenKernel>
class MeanShiftCubicClustersFinder : public AbstractClustersFinder<Point> {
public:
    /// The start counts as a point of this weight, which holds the mode where votes are scarce.
    static constexpr float START_WEIGHT = 4;

    explicit MeanShiftCubicClustersFinder(const MeanShiftSettings& settings);

    /// Appends `start` to `points` and leaves it there.
    std::vector<Cluster> find(WeightedPoints<Point>& points, const Point& start,
                              int maxPoints) override;

    MeanShiftSettings settings;
    /// Borrowed, and needed for more than one cluster. `find` overwrites its settings.
    CubicClustersFinder<Point>* cubicFinder = nullptr;

private:
    WeightedPoints<Point> _farPoints;
};

} // namespace qel::utils::clusterization
