/*
 * Projects a user's depth pixels onto a floor grid and answers queries about pixel counts and
 * heights. `build` discards the previous view, adds the pixels one by one and finally sums the
 * counts into an integral image over the box of well-filled cells. `countIn` and `density` depend
 * on that box and image, so they describe the latest `build`.
 */
#include "gesture_recognition/TopView.h"

#include "ni/CoordConverter.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace qel::gesture_recognition {
namespace {

constexpr int WELL_FILLED_PIXELS = 10;
// Below every real height, so that even a point under the optical axis replaces it.
constexpr float NO_HEIGHT = std::numeric_limits<float>::lowest();

} // namespace

TopView::TopView() : _counts(ROWS, COLUMNS), _heightSums(ROWS, COLUMNS), _maxHeights(ROWS, COLUMNS)
{}

void TopView::build(const cv::Mat_<uint16_t>& depth, const cv::Mat_<uint16_t>& labels,
                    uint16_t userId)
{
    assert(depth.size() == labels.size());
    _counts = 0;
    _heightSums = 0;
    _maxHeights = NO_HEIGHT;
    _box = {};
    _topPixel = {};
    _topHeight = NO_HEIGHT;

    for (cv::Point pixel; pixel.y < depth.rows; ++pixel.y) {
        for (pixel.x = 0; pixel.x < depth.cols; ++pixel.x) {
            if (labels(pixel) == userId && depth(pixel) > 0 && depth(pixel) < ROWS * CELL_MM)
                add(pixel, depth(pixel));
        }
    }

    // Image rows grow downwards: of 480 rows, a top pixel in row 240 still passes and one in 241
    // empties the view.
    if (_topPixel.y > depth.rows / 2)
        _box = {};
    if (!empty())
        computeIntegral();
}

void TopView::add(cv::Point pixel, int depth)
{
    // At a depth of 2100 mm a pixel spans 5 mm, so one 81 columns right of the middle lies at x =
    // 405 and falls into column 340, row 210.
    const float pixelSize = depth * (1.f / FOCAL_LENGTH);
    const float x = pixelSize * (pixel.x - utils::ni::REFERENCE_WIDTH / 2);
    const float height = pixelSize * (utils::ni::REFERENCE_HEIGHT / 2 - pixel.y);
    if (height > _topHeight) {
        _topHeight = height;
        _topPixel = pixel;
    }

    const cv::Point cell(static_cast<int>(x * (1.0 / CELL_MM) + COLUMNS / 2), depth / CELL_MM);
    // Only columns need a check, as `build` admits only depths that fit the rows. The top pixel is
    // already updated, so it may lie beyond the sides of the grid.
    if (cell.x < 0 || cell.x >= COLUMNS)
        return;
    // Equality makes a cell extend the box just once, on its tenth pixel.
    if (++_counts(cell) == WELL_FILLED_PIXELS)
        _box |= cv::Rect(cell, cv::Size(1, 1));
    _heightSums(cell) += height;
    _maxHeights(cell) = std::max(_maxHeights(cell), height);
}

// By hand, because cv::integral takes no 32-bit integers.
void TopView::computeIntegral()
{
    const cv::Mat_<int32_t> counts = _counts(_box);
    _integral = cv::Mat_<int32_t>::zeros(counts.rows + 1, counts.cols + 1);
    for (int row = 0; row < counts.rows; ++row) {
        int32_t rowSum = 0;
        for (int column = 0; column < counts.cols; ++column) {
            rowSum += counts(row, column);
            _integral(row + 1, column + 1) = _integral(row, column + 1) + rowSum;
        }
    }
}

float TopView::maxHeight(const cv::Rect& cells) const
{
    double highest = 0;
    cv::minMaxLoc(_maxHeights(cells & cv::Rect(0, 0, COLUMNS, ROWS)), nullptr, &highest);
    return static_cast<float>(std::max(highest, 0.0));
}

int TopView::countIn(const cv::Rect& cells) const
{
    // The integral image starts at the corner of the box, hence the shift. An empty box ends here,
    // before an outdated integral could be read.
    const cv::Rect inside = (cells & _box) - _box.tl();
    if (inside.empty())
        return 0;
    const cv::Point first = inside.tl();
    const cv::Point end = inside.br();
    return _integral(end) - _integral(first.y, end.x) - _integral(end.y, first.x) +
           _integral(first);
}

int TopView::density(cv::Point cell) const
{
    const cv::Rect cells = window(cell);
    // Only columns 10 to 589 and rows 10 to 289 pass.
    const bool inner =
        cells.x > 0 && cells.y > 0 && cells.br().x <= COLUMNS && cells.br().y <= ROWS;
    return inner ? countIn(cells) : 0;
}

cv::Point3f TopView::toRealWorld(cv::Point2d cell, float height)
{
    // The inverse of the mapping in `add`: column 340, row 210 becomes x = 400, z = 2100, the
    // corner of the cell rather than its middle.
    return cv::Point3d((cell.x - COLUMNS / 2) * CELL_MM, height, cell.y * CELL_MM);
}

} // namespace qel::gesture_recognition
