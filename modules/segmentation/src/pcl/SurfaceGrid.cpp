/*
 * Reduces a depth frame to a coarse grid of surface points and picks those that sit well inside a
 * surface. The constructor measures in a fixed order: the nearest depth in a cell decides which of
 * its pixels are averaged, and the averages in _points then give the edges. wellLinkedPoints()
 * only reads _points and _edges, so it can be called repeatedly with different gaps.
 */
#include "pcl/SurfaceGrid.h"

#include "components/Foreground.h"

#include <algorithm>
#include <cassert>

namespace qel::segmentation {

SurfaceGrid::SurfaceGrid(const cv::Mat_<short>& depth, const cv::Mat_<float>& x,
                         const cv::Mat_<float>& y, int maxDistance)
    : _size(depth.cols / CELL_SIZE, depth.rows / CELL_SIZE), _points(_size, cv::Point3f())
{
    assert(depth.isContinuous());
    averageSurfaces(depth, x, y, findNearestDepths(depth, maxDistance));
    measureEdges();
}

/// A pixel on a depth edge may be a stray, and is not believed.
cv::Mat_<int> SurfaceGrid::findNearestDepths(const cv::Mat_<short>& depth, int maxDistance) const
{
    cv::Mat_<int> nearest(_size, maxDistance);
    // Without the first and the last row, every pixel has one before it and one after it in memory.
    for (int row = 1; row < std::min(depth.rows - 1, _size.height * CELL_SIZE); ++row) {
        const short* depths = depth[row];
        for (int column = 0; column < _size.width * CELL_SIZE; ++column) {
            const short z = depths[column];
            int& cell = nearest(row / CELL_SIZE, column / CELL_SIZE);
            if (z != 0 && z < cell && isSameSurface(z, depths[column - 1]) &&
                isSameSurface(z, depths[column + 1]))
                cell = z;
        }
    }
    return nearest;
}

void SurfaceGrid::averageSurfaces(const cv::Mat_<short>& depth, const cv::Mat_<float>& x,
                                  const cv::Mat_<float>& y, const cv::Mat_<int>& nearest)
{
    cv::Mat_<int> counts(_size, 0);
    for (int row = 0; row < _size.height * CELL_SIZE; ++row) {
        for (int column = 0; column < _size.width * CELL_SIZE; ++column) {
            const short z = depth(row, column);
            const cv::Point cell(column / CELL_SIZE, row / CELL_SIZE);
            // Pixels too far behind the nearest depth belong to something else, such as the wall
            // behind an arm, and would pull the mean away from the surface.
            if (z != 0 && z - nearest(cell) <= toleranceAt(z)) {
                _points(cell) += cv::Point3f(x(row, column), y(row, column), z);
                ++counts(cell);
            }
        }
    }
    // Dividing by at least 1 leaves a cell without pixels at 0, and z == 0 marks it as empty from
    // here on.
    for (int row = 0; row < _size.height; ++row) {
        for (int column = 0; column < _size.width; ++column)
            _points(row, column) /= std::max(counts(row, column), 1);
    }
}

void SurfaceGrid::measureEdges()
{
    // These are the four neighbours that come earlier in row order, so each touching pair is met
    // once, from its later cell.
    const cv::Point earlierNeighbours[] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    const cv::Rect grid({}, _size);
    for (cv::Point cell; cell.y < _size.height; ++cell.y) {
        for (cell.x = 0; cell.x < _size.width; ++cell.x) {
            const cv::Point3f point = _points(cell);
            for (const cv::Point offset : earlierNeighbours) {
                if (point.z == 0 || !grid.contains(cell + offset))
                    continue;
                // An empty neighbour sits at the origin, so its distance is at least point.z and
                // its gap at least 1. A maxGap of up to 1 therefore never links it.
                const double distance = cv::norm(point - _points(cell + offset));
                _edges.push_back({cell, cell + offset, static_cast<float>(distance / point.z)});
            }
        }
    }
}

std::vector<cv::Point3f> SurfaceGrid::wellLinkedPoints(double maxGap) const
{
    // On a flat surface a corner cell has only three neighbours and drops out, while one on a
    // straight border has five and can stay.
    constexpr int MIN_LINKS = 4;

    cv::Mat_<int> links(_size, 0);
    for (const Edge& edge : _edges) {
        if (edge.gap < maxGap) {
            ++links(edge.from);
            ++links(edge.to);
        }
    }
    // The link counts must be complete before a cell is judged, hence a second pass over the
    // edges.
    cv::Mat_<uint8_t> isKept(_size, 0);
    for (const Edge& edge : _edges) {
        if (edge.gap <= maxGap && links(edge.from) >= MIN_LINKS && links(edge.to) >= MIN_LINKS)
            isKept(edge.from) = isKept(edge.to) = true;
    }

    std::vector<cv::Point3f> points;
    for (int cell = 0; cell < _size.area(); ++cell) {
        if (isKept(cell))
            points.push_back(_points(cell));
    }
    return points;
}

} // namespace qel::segmentation
