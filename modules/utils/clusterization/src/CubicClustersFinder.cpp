/*
 * Finds clusters one after another in a private copy of the cloud: pick a seed, gather the points
 * within the radius, remove them, and repeat on what is left. With many points the seed comes from
 * a summed table over a coarse grid, with few from comparing all pairs. The grid and the choice
 * between the two are settled once per search, before the first cluster, while the table is
 * refilled for each seed. Both scratch vectors are members, so later searches reuse their memory.
 */
#include "clusterization/CubicClustersFinder.h"

#include "WeightedMean.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qel::utils::clusterization {
namespace {

using Points = WeightedPoints<cv::Point3f>;
using Cell = cv::Vec3i;

// Bounds the table: with its border of zeros it has at most 17 * 17 * 17 = 4913 entries.
constexpr int MAX_CELLS_PER_AXIS = 16;

/// A box of cells around a cloud. Cells are about a third of its spread wide, and its mean lies on
/// a corner.
struct Grid {
    Grid(const Points& points, double cellLimit);

    int cellCount() const { return size[0] * size[1] * size[2]; }

    /// The outermost cells take whatever lies beyond them.
    Cell cellOf(const cv::Vec3f& point) const
    {
        Cell cell;
        for (int axis = 0; axis < 3; ++axis) {
            // Clamping happens in double, before the cast, so a distant point cannot overflow the
            // int. On an axis of 4 cells, position 7.2 becomes cell 3 and -0.5 becomes cell 0.
            const double position = (point[axis] - origin[axis]) * cellsPerMm[axis];
            cell[axis] = position > 0 ? static_cast<int>(std::min(position, size[axis] - 1.0)) : 0;
        }
        return cell;
    }

    Cell size;
    cv::Vec3d origin;
    cv::Vec3d cellsPerMm;
};

Grid::Grid(const Points& points, double cellLimit)
{
    constexpr double CELLS_PER_DEVIATION = 3;

    cv::Vec3d low = cv::Vec3f(points.front().point), high = low, mean;
    double meanSquare = 0;
    for (const auto& weighted : points) {
        const cv::Vec3d point = cv::Vec3f(weighted.point);
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], point[axis]);
            high[axis] = std::max(high[axis], point[axis]);
        }
        mean += point;
        meanSquare += point.dot(point);
    }
    const auto count = static_cast<double>(points.size());
    mean /= count;
    // The spread over all three axes together. Rounding can leave the difference slightly negative
    // for coinciding points, and its root would be NaN.
    const double deviation = std::sqrt(std::max(0.0, meanSquare / count - mean.dot(mean)));

    for (int axis = 0; axis < 3; ++axis) {
        double& scale = cellsPerMm[axis];
        // Both lambdas read `scale` by reference, so each call reflects the latest of the
        // adjustments below.
        const auto cellsBelow = [&] { return std::floor((mean[axis] - low[axis]) * scale); };
        const auto cells = [&] {
            return std::floor((high[axis] - mean[axis]) * scale) + cellsBelow();
        };

        // Take a deviation of 30 mm and an axis from -95 to 85 around a mean of 0. Cells of 10 mm
        // would number 8 + 9 = 17, which is over the cap, so the scale becomes 15 / 180, or 12 mm
        // a cell. A limit of 20 mm then widens them to 20 mm, leaving 4 + 4 = 8 cells with the
        // origin at -80.
        scale = CELLS_PER_DEVIATION / std::max(deviation, NEGLIGIBLE);
        if (cells() > MAX_CELLS_PER_AXIS)
            scale = (MAX_CELLS_PER_AXIS - 1) / std::max(high[axis] - low[axis], NEGLIGIBLE);
        if (cellLimit > NEGLIGIBLE)
            scale = std::min(scale, 1 / cellLimit);
        size[axis] =
            cells() > 1 ? static_cast<int>(std::min<double>(cells(), MAX_CELLS_PER_AXIS)) : 1;
        origin[axis] = mean[axis] - std::max(0.0, cellsBelow()) / scale;
    }
}

/// The weight of any cube of cells in eight look-ups. Entry (x, y, z) holds the weight of all cells
/// below those three coordinates.
class SummedVolume {
public:
    /// `storage` is borrowed for the life of the table.
    SummedVolume(const Grid& grid, const Points& points, std::vector<double>& storage)
        : _size(grid.size),
          _strideY(_size[2] + 1),
          _strideX(_strideY * (_size[1] + 1)),
          _sums(storage)
    {
        _sums.assign(_strideX * (_size[0] + 1), 0);
        // Shifting by one leaves the entries at coordinate 0 zero, so look-ups at the grid's edge
        // need no special case.
        for (const auto& [point, weight] : points)
            _sums[indexOf(grid.cellOf(point) + Cell::all(1))] += weight;

        // Ascending order matters: the neighbours one step back in x and y must already be sums,
        // while `line[z]` still holds its own cell's weight. The part that both neighbours cover
        // is subtracted once.
        for (int x = 1; x <= _size[0]; ++x) {
            for (int y = 1; y <= _size[1]; ++y) {
                double* line = &_sums[indexOf({x, y, 0})];
                double alongZ = 0;
                for (int z = 1; z <= _size[2]; ++z) {
                    alongZ += line[z];
                    line[z] = alongZ + line[z - _strideX] + line[z - _strideY] -
                              line[z - _strideX - _strideY];
                }
            }
        }
    }

    /// Narrows the heaviest of the largest cubes down to one cell, a layer at a time.
    Cell heaviestCell() const
    {
        // Each pass searches only inside the cube chosen before it, so after the first there are
        // just 8 positions to try. The result is the core of a heavy region, not necessarily the
        // heaviest single cell of the grid.
        Cell corner, extent = _size;
        for (int width = std::min({_size[0], _size[1], _size[2]}); width > 0; --width) {
            corner = heaviestCube(corner, corner + extent, width);
            extent = Cell::all(width);
        }
        return corner;
    }

private:
    int indexOf(const Cell& cell) const
    {
        return cell[0] * _strideX + cell[1] * _strideY + cell[2];
    }

    double cubeWeight(const Cell& corner, int width) const
    {
        // Weight of a `width` by `width` square in y and z, over all x below the plane of `at`;
        // two such planes subtracted give the cube.
        const auto slab = [&](const double* at) {
            const double* above = at + width * _strideY;
            return above[width] - above[0] - at[width] + at[0];
        };
        const double* first = &_sums[indexOf(corner)];
        return slab(first + width * _strideX) - slab(first);
    }

    Cell heaviestCube(const Cell& begin, const Cell& end, int width) const
    {
        Cell best = begin;
        double bestWeight = -std::numeric_limits<double>::infinity();
        for (int x = begin[0]; x + width <= end[0]; ++x) {
            for (int y = begin[1]; y + width <= end[1]; ++y) {
                for (int z = begin[2]; z + width <= end[2]; ++z) {
                    if (const double weight = cubeWeight({x, y, z}, width); weight > bestWeight) {
                        bestWeight = weight;
                        best = {x, y, z};
                    }
                }
            }
        }
        return best;
    }

    Cell _size;
    int _strideY, _strideX;
    std::vector<double>& _sums;
};

/// The mean of the points in the heaviest cell, if they weigh anything.
std::optional<cv::Point3f> seedFromGrid(const Grid& grid, const Points& points,
                                        std::vector<double>& storage)
{
    const Cell cell = SummedVolume(grid, points, storage).heaviestCell();
    WeightedMean inCell;
    for (const auto& weighted : points) {
        if (grid.cellOf(weighted.point) == cell)
            inCell.add(weighted);
    }
    return inCell.hasWeight() ? std::optional(inCell.mean()) : std::nullopt;
}

/// The point with the most weight less than a cell away along each axis.
cv::Point3f densestPoint(const Grid& grid, const Points& points)
{
    const auto reachAlong = [&](int axis) { return 1 / grid.cellsPerMm[axis] + NEGLIGIBLE; };
    const cv::Point3d reach(reachAlong(0), reachAlong(1), reachAlong(2));

    cv::Point3f best = points.front().point;
    double bestDensity = -std::numeric_limits<double>::infinity();
    for (const auto& candidate : points) {
        double density = 0;
        for (const auto& [point, weight] : points) {
            const cv::Point3f d = point - candidate.point;
            if (std::abs(d.x) < reach.x && std::abs(d.y) < reach.y && std::abs(d.z) < reach.z)
                density += weight;
        }
        // The margin keeps the earlier candidate when densities are practically equal.
        if (density > bestDensity + NEGLIGIBLE) {
            bestDensity = density;
            best = candidate.point;
        }
    }
    return best;
}

/// Takes the points within `radius` of `seed` out of `points`.
WeightedMean gather(Points& points, const cv::Point3f& seed, double radius)
{
    WeightedMean gathered;
    size_t kept = 0;
    // Compacts in place: `kept` never overtakes the element being read, so nothing unread is
    // overwritten, and the order of the rest is preserved.
    for (const auto& weighted : points) {
        if (squaredDistance(weighted.point, seed) <= radius * radius + NEGLIGIBLE)
            gathered.add(weighted);
        else
            points[kept++] = weighted;
    }
    points.resize(kept);
    return gathered;
}

} // namespace

template <typename Point>
CubicClustersFinder<Point>::CubicClustersFinder(int clustersCount, float radius)
    : clustersCount(clustersCount), radius(radius)
{
    _remaining.reserve(MAX_POINTS);
}

template <typename Point>
std::vector<Cluster> CubicClustersFinder<Point>::search(const WeightedPoints<Point>& points,
                                                        float cellLimit, int maxPoints)
{
    std::vector<Cluster> clusters(std::max(clustersCount, 0));
    const int available = static_cast<int>(std::min<size_t>(points.size(), MAX_POINTS));
    const int count = maxPoints == 0 ? available : std::min(maxPoints, available);
    if (count < 1)
        return clusters;
    _remaining.assign(points.begin(), points.begin() + count);

    // Comparing every pair of points is cheaper than filling the table when they are few.
    constexpr int PAIRS_PER_TABLE_STEP = 5;
    const Grid grid(_remaining, cellLimit);
    // With 512 cells, 100 points use the grid (10000 > 3060), but 50 points compare pairs (2500 <
    // 2810). `MAX_POINTS` keeps the square within an int.
    const bool useGrid = count * count > PAIRS_PER_TABLE_STEP * (grid.cellCount() + count);

    for (Cluster& cluster : clusters) {
        const std::optional<Point> seed = useGrid ? seedFromGrid(grid, _remaining, _summedWeights)
                                                  : densestPoint(grid, _remaining);
        if (!seed)
            break;
        const WeightedMean gathered = gather(_remaining, *seed, radius);
        // A grid seed is a mean and may have no point within a small radius; the seed itself is
        // then the centre, and the search ends.
        cluster = {gathered.hasWeight() ? gathered.mean() : *seed, 1, gathered.count};
        if (!gathered.hasWeight() || _remaining.empty())
            break;
    }
    return clusters;
}

template class CubicClustersFinder<cv::Point3f>;

} // namespace qel::utils::clusterization
