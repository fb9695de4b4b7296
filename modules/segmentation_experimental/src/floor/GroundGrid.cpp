/*
 * Condenses a depth map into a few ground samples by laying a grid over the ground, seen from
 * above, and keeping the lowest points of each cell. Cell heights are smoothed, and neighbouring
 * cells of similar height are joined into regions. Large regions are thinned out and weighted,
 * while the cells of small ones end up as scattered points. The steps share `_cells` and must run
 * in this order, since each reads what the one before stored there.
 */
#include "floor/GroundGrid.h"

#include "ni/CoordConverter.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

constexpr int CELL_SIZE = 100;
constexpr int MIN_DEPTH = 1000;
// The grid row is z / CELL_SIZE and is not checked against the grid, so SIDE must be greater than
// 5000 / 100 = 50.
constexpr int MAX_DEPTH = 5000;

/// Cells whose heights differ by this much are not averaged.
constexpr float SMOOTHING_STEP = 300;
/// Cells whose heights differ by this much are not one surface.
constexpr float REGION_STEP = 150;

constexpr size_t MIN_REGION_CELLS = 10;
constexpr size_t SAMPLES_PER_REGION = 50;
constexpr size_t MAX_SCATTERED = 50;

// Y points up, so the smaller value is the lower point.
bool isLower(const cv::Vec3f& a, const cv::Vec3f& b)
{
    return a[1] < b[1];
}

GroundSamples::Region thinnedOut(const std::vector<cv::Vec3f>& points)
{
    // 120 points give a step of 2, hence 60 samples of weight 2. Up to 99 points the step is 1 and
    // all are kept, so the weighted total stays close to the cell count.
    const size_t step = std::max<size_t>(points.size() / SAMPLES_PER_REGION, 1);
    GroundSamples::Region region{{}, static_cast<float>(step)};
    for (size_t i = 0; i < points.size(); i += step)
        region.points.push_back(points[i]);
    return region;
}

} // namespace

// Keeps `lowest` sorted from the lowest point up. Once the cell is full, a new point must be lower
// than the highest one kept, which it pushes out. A full cell of three with heights -900, -850 and
// -800 that is offered -870 ends with -900, -870 and -850.
void GroundGrid::Cell::offer(const cv::Vec3f& point)
{
    if (count < lowest.size())
        ++count;
    else if (!isLower(point, lowest.back()))
        return;

    size_t slot = count - 1;
    for (; slot > 0 && isLower(point, lowest[slot - 1]); --slot)
        lowest[slot] = lowest[slot - 1];
    lowest[slot] = point;
}

GroundSamples GroundGrid::sample(const cv::Mat1w& depth, const Camera& camera)
{
    collectLowestPoints(depth, camera);

    std::vector<cv::Point> occupied;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            if (occupiedCell({x, y}))
                occupied.emplace_back(x, y);
        }
    }
    // A pass of its own, because `growRegion` compares the smoothed heights of neighbours that
    // come later in the list.
    for (const cv::Point position : occupied)
        smooth(position);

    GroundSamples samples;
    for (const cv::Point position : occupied) {
        if (occupiedCell(position)->visited)
            continue;
        const std::vector<cv::Vec3f> points = growRegion(position);
        if (points.size() >= MIN_REGION_CELLS)
            samples.regions.push_back(thinnedOut(points));
        else
            samples.scattered.insert(samples.scattered.end(), points.begin(), points.end());
    }
    // Only the lowest scattered points are kept. They are the ones that can show that a plane has
    // something beneath it.
    std::stable_sort(samples.scattered.begin(), samples.scattered.end(), isLower);
    samples.scattered.resize(std::min(samples.scattered.size(), MAX_SCATTERED));
    return samples;
}

void GroundGrid::collectLowestPoints(const cv::Mat1w& depth, const Camera& camera)
{
    // Also clears the `visited` marks and counts of the previous frame.
    for (auto& row : _cells)
        row.fill({});

    const cv::Point center(depth.cols / 2, depth.rows / 2);
    // Starts at the middle row, so only the lower half of the image is used.
    for (int row = center.y; row < depth.rows; ++row) {
        for (int col = 0; col < depth.cols; ++col) {
            const int z = depth(row, col);
            // This drops pixels of depth 0 as well, which hold no measurement.
            if (z < MIN_DEPTH || z > MAX_DEPTH)
                continue;
            const cv::Vec3f point = cv::Vec3d((col - center.x) * z * camera.invFx,
                                              (row - center.y) * z * camera.invFy, z);
            const int x = utils::ni::truncate(point[0] / CELL_SIZE + SIDE / 2);
            if (x >= 0 && x < SIDE)
                _cells[z / CELL_SIZE][x].offer(point);
        }
    }
}

// Reads the neighbours' medians and not their smoothed heights, so the order of the cells does not
// matter. With a height of -900 and neighbours at -880 and -500, the last is too far off, and the
// result is (-900 - 900 - 880) / 3, about -893. The position on the ground stays that of the
// median.
void GroundGrid::smooth(cv::Point position)
{
    Cell& cell = *occupiedCell(position);
    const float height = cell.median()[1];

    // The cell's own height counts twice: here, and as the middle of its neighbourhood.
    float sum = height;
    int count = 1;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const Cell* neighbour = occupiedCell(position + cv::Point(dx, dy));
            if (neighbour && std::abs(neighbour->median()[1] - height) < SMOOTHING_STEP) {
                sum += neighbour->median()[1];
                ++count;
            }
        }
    }
    cell.smoothed = cell.median();
    cell.smoothed[1] = sum / count;
}

// A breadth-first search in which `queue` and `points` grow in step, so `points[next]` belongs to
// `queue[next]`. Cells are marked on entry, not when their turn comes, or one cell could be queued
// by several neighbours.
std::vector<cv::Vec3f> GroundGrid::growRegion(cv::Point seed)
{
    std::vector<cv::Point> queue;
    std::vector<cv::Vec3f> points;
    const auto enter = [&](cv::Point position, Cell& cell) {
        cell.visited = true;
        queue.push_back(position);
        points.push_back(cell.smoothed);
    };

    enter(seed, *occupiedCell(seed));
    for (size_t next = 0; next < queue.size(); ++next) {
        for (const cv::Point step : {cv::Point(0, -1), {0, 1}, {-1, 0}, {1, 0}}) {
            const cv::Point position = queue[next] + step;
            Cell* cell = occupiedCell(position);
            if (cell && !cell->visited &&
                std::abs(cell->smoothed[1] - points[next][1]) < REGION_STEP)
                enter(position, *cell);
        }
    }
    return points;
}

// Null stands for both outside the grid and empty, which lets the neighbour loops run over the
// edges without checks of their own.
GroundGrid::Cell* GroundGrid::occupiedCell(cv::Point position)
{
    if (!cv::Rect(0, 0, SIDE, SIDE).contains(position))
        return nullptr;
    Cell& cell = _cells[position.y][position.x];
    return cell.count > 0 ? &cell : nullptr;
}

} // namespace qel::segmentation_experimental
