/*
 * Estimates a floor plane from each depth map, holds on to it until enough frames disagree, and
 * removes what lies behind it. In detect, the map is reduced to a grid of low points, these are
 * filtered into candidates, and a plane fitted to them is compared with the known one. Only adopt
 * changes the plane, along with the probe heights and the floor depth map derived from it, so the
 * three stay in step. cutFloor and the getters just read that state. The point cloud must be set
 * before detect. Y grows upwards, so the floor has a negative Y.
 */
#include "floor/FloorDetector.h"

#include "display/Display.h"
#include "ni/CoordConverter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace qel::segmentation {
namespace {

using utils::math::Plane;

constexpr int DEPTH_LIMIT = 5000;
constexpr int CELL_SIZE = 128;
// The divisions drop their remainders: 39 rows reach 4992 mm deep, and 58 columns span 7424 mm.
constexpr int GRID_ROWS = DEPTH_LIMIT / CELL_SIZE;
constexpr int GRID_COLUMNS = GRID_ROWS * 3 / 2;
/// The unevenness allowed between neighbouring cells, and between a cell and the plane.
constexpr float CELL_TOLERANCE = 150;

/// The plane's Y straight ahead, at the depths where people usually stand.
float heightAtProbe(const Plane& plane, int probe)
{
    constexpr int NEAREST = 2000;
    constexpr int SPACING = 100;
    const auto z = static_cast<float>(NEAREST + SPACING * probe);
    // Solves the plane equation for Y at X = 0. A level floor with normal (0, -1, 0) and offset
    // -1500 gives -1500.
    return -(z * plane.normal.z + plane.offset) / plane.normal.y;
}

std::unique_ptr<IPlaneApproximator> makeApproximator()
{
    constexpr int THRESHOLD = 50;
    constexpr int ITERATIONS = 23;
    constexpr float MINIMUM_GAIN = 15;
    constexpr float STEP = 0.0001f;
    return std::make_unique<GradientPlaneApproximator>(
        std::make_unique<RANSAC_PlaneApproximator>(THRESHOLD, ITERATIONS), MINIMUM_GAIN, STEP);
}

} // namespace

FloorDetector::FloorDetector(const SegmentationSettings& settings)
    : _maxError(settings.floorMaxError),
      _approximator(makeApproximator()),
      _grid(GRID_ROWS, GRID_COLUMNS)
{}

void FloorDetector::setPointCloud(const utils::math::PointCloud* pointCloud)
{
    _pointCloud = pointCloud;
}

void FloorDetector::detect(const cv::Mat_<short>& depth)
{
    constexpr int DISAGREEMENTS_TO_ADOPT = 10;

    assert(_pointCloud && depth.size() == _pointCloud->size());
    _countdown = std::max(_countdown - 1, 0);
    fillGrid(depth);
    collectCandidates();

    const std::optional<Plane> plane = proposePlane();
    // A frame without a usable plane neither adds to the disagreements nor clears them, so the ten
    // need not come from consecutive frames.
    if (!plane)
        return;
    if (disagreementWith(*plane) <= _maxError)
        _disagreements = 0;
    else if (++_disagreements >= DISAGREEMENTS_TO_ADOPT)
        adopt(*plane);
}

/// Going up an image column the floor only recedes, so a pixel that is no farther than one below it
/// belongs to something else.
void FloorDetector::fillGrid(const cv::Mat_<short>& depth)
{
    _grid = cv::Point3f();
    // Starting from 0 lets the lowest valid reading of a column pass and keeps out pixels without
    // depth.
    std::vector<short> farthest(depth.cols, 0);
    for (int row = depth.rows - 1; row >= 0; --row) {
        const short* depths = depth[row];
        for (int column = 0; column < depth.cols; ++column) {
            const short z = depths[column];
            if (z > farthest[column] && z < DEPTH_LIMIT) {
                farthest[column] = z;
                enterIntoGrid(_pointCloud->pointAt(column, row, z));
            }
        }
    }
}

void FloorDetector::enterIntoGrid(const cv::Point3f& point)
{
    constexpr float GRID_WIDTH = GRID_COLUMNS * CELL_SIZE;
    constexpr float BLEND_HEIGHT = 100;

    const float fromLeft = point.x + GRID_WIDTH / 2;
    const int row = static_cast<int>(point.z) / CELL_SIZE;
    // Depths from 4992 to 4999 mm pass the depth limit but lie past the last row. X is tested
    // before the cast, which would round a slightly negative value into column 0.
    if (row >= GRID_ROWS || !(fromLeft >= 0 && fromLeft < GRID_WIDTH))
        return;

    cv::Point3f& cell = _grid(row, static_cast<int>(fromLeft) / CELL_SIZE);
    // An empty cell has Y 0, so a point below the camera replaces it. A point less than 100 mm
    // above the cell's is averaged in, as -1000 and -950 give -975, and a higher one is ignored.
    if (point.y < cell.y)
        cell = point;
    else if (point.y - cell.y < BLEND_HEIGHT)
        cell = (cell + point) * 0.5f;
}

void FloorDetector::collectCandidates()
{
    _candidates.clear();
    const cv::Point3f* cells = _grid[0];
    // The first cell has no left neighbour and the last row has none behind it, so leaving them
    // out keeps the indices inside the grid.
    for (int i = 1; i < (GRID_ROWS - 1) * GRID_COLUMNS; ++i) {
        const auto isLevelWith = [&](int other) {
            return std::abs(cells[i].y - cells[other].y) < CELL_TOLERANCE;
        };
        // Empty cells fail the first test. As neighbours, with Y 0, they also rule out a cell 150
        // mm or more below the camera.
        if (cells[i].y < 0 && isLevelWith(i + GRID_COLUMNS) && isLevelWith(i + 1) &&
            isLevelWith(i - 1))
            _candidates.push_back(cells[i]);
    }
}

std::optional<Plane> FloorDetector::proposePlane() const
{
    constexpr size_t MIN_CANDIDATES = 50;
    constexpr int HYPOTHESES = 50;
    constexpr float MIN_CAMERA_HEIGHT = 500;
    constexpr float MIN_NORMAL_Y = 1e-3f; // An upright plane has no height to compare.

    if (_candidates.size() < MIN_CANDIDATES)
        return std::nullopt;
    cv::RNG random; // The same draws on every frame: a still scene gives a still plane.
    const auto fit = utils::math::sampleBestPlane(_candidates, HYPOTHESES, CELL_TOLERANCE, random);
    // The offset is negative while the camera is above the plane: -1500 passes, but -300 is too
    // close, and a positive offset puts the plane overhead.
    if (!fit || fit->plane.offset > -MIN_CAMERA_HEIGHT ||
        std::abs(fit->plane.normal.y) < MIN_NORMAL_Y)
        return std::nullopt;
    return fit->plane;
}

/// The mean difference in height between `plane` and the known floor.
float FloorDetector::disagreementWith(const Plane& plane) const
{
    // The expected heights start at 0, so before the first adoption a floor lying farther below
    // the camera than the allowed error counts as disagreeing.
    float sum = 0;
    for (int probe = 0; probe < PROBE_COUNT; ++probe)
        sum += std::abs(static_cast<float>(_expectedHeights[probe]) - heightAtProbe(plane, probe));
    return sum / PROBE_COUNT;
}

void FloorDetector::adopt(const Plane& plane)
{
    _plane = plane;
    // Reads _plane, so the assignment has to come first.
    renderFloorDepth();
    for (int probe = 0; probe < PROBE_COUNT; ++probe)
        _expectedHeights[probe] = utils::ni::truncate(heightAtProbe(plane, probe));
    _disagreements = 0;
    // detect has already counted down for this frame, so floorChanged reports the full 15 now.
    _countdown = SETTLING_FRAMES;
}

/// Meets each pixel's ray with the floor raised by the allowed error, so that cutting is one
/// comparison a pixel.
void FloorDetector::renderFloorDepth()
{
    constexpr short NEVER = std::numeric_limits<short>::max();

    const float cameraHeight = -_plane.offset - std::trunc(_maxError);
    _floorDepth.create(_pointCloud->size());
    for (int row = 0; row < _floorDepth.rows; ++row) {
        for (int column = 0; column < _floorDepth.cols; ++column) {
            // The point at depth 1 gives the ray's direction. With offset -1500, an error of 100
            // and a dot product of 0.5, the result is 1400 / 0.5 = 2800, in front of the real
            // floor at 3000.
            const float z = cameraHeight / _pointCloud->pointAt(column, row, 1).dot(_plane.normal);
            // Rays parallel to the floor or leading away from it give an infinite or negative
            // depth. They get NEVER, which no short exceeds, and the test keeps the cast in range.
            _floorDepth(row, column) = z >= 0 && z <= NEVER ? static_cast<short>(z) : NEVER;
        }
    }
}

void FloorDetector::cutFloor(const cv::Mat_<short>& depth, cv::Mat_<short>& out, int /*margin*/)
{
    // Until the first adoption there is no floor depth map to compare with.
    if (!hasFloor()) {
        depth.copyTo(out);
        return;
    }
    out.create(depth.size());
    for (int row = 0; row < depth.rows; ++row) {
        std::transform(depth[row], depth[row] + depth.cols, _floorDepth[row], out[row],
                       [](short z, short floorZ) { return z > floorZ ? short{0} : z; });
    }
}

bool FloorDetector::meetsOpticalAxis() const
{
    constexpr float LEVEL_NORMAL_Z = 1e-6f;
    return std::abs(_plane.normal.z) >= LEVEL_NORMAL_Z;
}

void FloorDetector::getFloor(cv::Point3f& point, cv::Point3f& normal) const
{
    if (!hasFloor())
        return;
    normal = _plane.normal;
    // With normal.z 0.5 and offset -1500 the axis meets the floor at 3000. A level floor has no
    // such point, so the one straight below the camera is used, and proposePlane has ruled out a
    // normal.y near 0.
    point = meetsOpticalAxis() ? cv::Point3f(0, 0, -_plane.offset / normal.z)
                               : cv::Point3f(0, -_plane.offset / normal.y, 0);
}

void FloorDetector::getFloorProjective(cv::Point3f& point, cv::Point3f& normal) const
{
    // The fallback point of getFloor has depth 0 and so no pixel to project to.
    if (!hasFloor() || !meetsOpticalAxis())
        return;
    getFloor(point, normal);
    const cv::Point2f pixel = _pointCloud->project(point);
    point = {pixel.x, pixel.y, point.z};
}

bool FloorDetector::leavesFewAbove(const Plane& rival) const
{
    constexpr int FEW = 10;
    // Residuals are negative above the plane. Without candidates the count is 0 and the answer is
    // true.
    const auto isAbove = [&](const cv::Point3f& p) { return rival.residual(p) < -CELL_TOLERANCE; };
    return std::count_if(_candidates.begin(), _candidates.end(), isAbove) <= FEW;
}

bool FloorDetector::fitsComparably(const Plane& rival) const
{
    constexpr double UNTRUNCATED = std::numeric_limits<double>::infinity();
    // A lower cost is a better fit: if the known floor costs 40, a rival passes up to 80.
    return utils::math::truncatedCost(_candidates, rival, UNTRUNCATED) <=
           2 * utils::math::truncatedCost(_candidates, _plane, UNTRUNCATED);
}

void FloorDetector::showCandidates() const
{
    cv::Mat view = cv::Mat::zeros(_pointCloud->size(), CV_8UC3);
    for (const cv::Point3f& candidate : _candidates) {
        // Measured against the plane known now, which detect may have adopted from these very
        // candidates.
        const double below = _plane.residual(candidate);
        const cv::Scalar color = std::abs(below) < CELL_TOLERANCE ? cv::Scalar(0, 255, 0)
                                 : below < 0                      ? cv::Scalar(0, 0, 255)
                                                                  : cv::Scalar(255, 0, 0);
        cv::circle(view, _pointCloud->project(candidate), 1, color, cv::FILLED);
    }
    utils::display::show("rgb", view);
}

} // namespace qel::segmentation
