/*
 * Looks at a depth frame from above and marks the spots where many points pile up. countPoints()
 * sorts the points into _topView, findPeaks() sums that into _density and collects its peaks, and
 * meanShift() moves each peak to the middle of its pile. The steps must run in this order, since
 * each reads what the one before has stored, and centerColumn() depends on the size of _topView.
 * Positions are in cells until process() converts them to millimetres for _candidates.
 */
#include "simple/SimpleSegmentation.h"

#include "display/Display.h"
#include "helpers/Hue.h"
#include "ni/CoordConverter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace qel::segmentation {
namespace {

using utils::ni::truncate;

constexpr int CELL_SIZE = 10;
// Densities are clamped to this range, so that 0 is left to mean that no point is near. A peak
// threshold below 500 accepts any cell with a point near it, and one of 7000 or more accepts none.
constexpr float MIN_DENSITY = 500;
constexpr float MAX_DENSITY = 7000;

} // namespace

SimpleSegmentation::SimpleSegmentation(const utils::math::PointCloud* pointCloud,
                                       const SegmentationSettings& settings,
                                       const Humanoid* /*humanoid*/)
    : _pointCloud(*pointCloud),
      _maxDistance(settings.maxDistance),
      _peakThreshold(std::trunc(settings.motionThreshold * 1000))
{}

int SimpleSegmentation::process(const cv::Mat_<short>& depth, cv::Mat& /*labels*/)
{
    constexpr float SHIFT_HALF_SIZE = 20;
    constexpr int SHIFT_ITERATIONS = 20;

    countPoints(depth);
    std::vector<cv::Point2f> centers;
    _candidates.clear();
    for (const Peak& peak : findPeaks()) {
        centers.push_back(meanShift(_density, peak.cell, SHIFT_HALF_SIZE, SHIFT_ITERATIONS));
        // Column 0 is the far left of the view, so the centre column is taken off to get x. With a
        // _maxDistance of 4000 the centre is column 400, and a centre at column 450 and row 250
        // becomes x = 500 and z = 2500.
        _candidates.push_back((centers.back() - cv::Point2f(centerColumn(), 0)) * CELL_SIZE);
    }
    if (!centers.empty()) {
        showFrame(depth);
        showScene(centers);
    }
    return 0;
}

/// Only what lies above the optical axis counts, which leaves out the floor and most furniture.
void SimpleSegmentation::countPoints(const cv::Mat_<short>& depth)
{
    constexpr float MAX_HEIGHT = 2000;

    // Twice as many columns as rows let x run from -_maxDistance to _maxDistance.
    const int rows = _maxDistance / CELL_SIZE;
    _topView = cv::Mat_<uint8_t>::zeros(rows, 2 * rows);
    _pointCloud.computeX(depth, _x);
    _pointCloud.computeY(depth, _y);

    const cv::Rect grid({}, _topView.size());
    for (int row = 0; row < depth.rows; ++row) {
        for (int column = 0; column < depth.cols; ++column) {
            const float y = _y.at<float>(row, column);
            // Integer division rounds towards zero, so whole x values from -9 to 9 share the
            // centre column.
            const cv::Point cell(truncate(_x.at<float>(row, column)) / CELL_SIZE + centerColumn(),
                                 depth(row, column) / CELL_SIZE);
            if (y >= 1 && y < MAX_HEIGHT && grid.contains(cell))
                ++_topView(cell);
        }
    }
}

/// Works out the density in the wedge of 45 degrees to either side of the optical axis.
std::vector<SimpleSegmentation::Peak> SimpleSegmentation::findPeaks()
{
    constexpr int REACH = 5; // Cells to each side.

    cv::Mat_<int> sums;
    cv::integral(_topView, sums, CV_32S);
    _density = cv::Mat_<int>::zeros(_topView.size());

    std::vector<Peak> peaks;
    for (int row = REACH; row < _topView.rows - REACH; ++row) {
        // The integral image gives the points in the 10 x 10 cells around a cell from four reads,
        // however many cells that window has.
        const int* nearer = sums[row - REACH];
        const int* farther = sums[row + REACH];
        // A farther surface covers fewer pixels, so a count weighs more the wider a pixel is at
        // its depth. At row 200, or 2000 mm, and a focal length of 500 pixels, a pixel is 4 mm
        // wide and 300 points give 1200.
        const float pixelWidth = static_cast<float>(row * CELL_SIZE) / _pointCloud.focalLength();
        // The wedge needs no check against the sides. The last row is _topView.rows - 6, where the
        // first column is 6, so the window still begins at column 1.
        for (int column = centerColumn() - row; column < centerColumn() + row; ++column) {
            const int count = farther[column + REACH] - nearer[column + REACH] -
                              farther[column - REACH] + nearer[column - REACH];
            // Clamping would raise an empty cell to MIN_DENSITY.
            if (count == 0)
                continue;
            const float density =
                std::clamp(pixelWidth * static_cast<float>(count), MIN_DENSITY, MAX_DENSITY);
            _density(row, column) = static_cast<int>(density);
            offerPeak({column, row}, density, _peakThreshold, peaks);
        }
    }
    return peaks;
}

/// A cell within a body's size of a peak can only take that peak's place.
void SimpleSegmentation::offerPeak(cv::Point cell, float density, float threshold,
                                   std::vector<Peak>& peaks)
{
    constexpr int BODY_WIDTH = 600 / CELL_SIZE;
    constexpr int BODY_DEPTH = 500 / CELL_SIZE;

    const Peak offered{cell, static_cast<int>(density)};
    // Only the first peak in range competes with the cell; others in range stay as they are.
    const auto rival = std::find_if(peaks.begin(), peaks.end(), [cell](const Peak& peak) {
        return std::abs(peak.cell.x - cell.x) < BODY_WIDTH &&
               std::abs(peak.cell.y - cell.y) < BODY_DEPTH;
    });
    // The threshold is tested for new peaks only, as a cell that beats a peak is above it anyway.
    // At MAX_DENSITY the cells tie, and the first one met keeps the place.
    if (rival == peaks.end()) {
        if (density > threshold)
            peaks.push_back(offered);
    } else if (density > static_cast<float>(rival->density)) {
        *rival = offered;
    }
}

/// Paints the pixels around each candidate in a colour of its own.
void SimpleSegmentation::showFrame(const cv::Mat_<short>& depth) const
{
    constexpr float HALF_WIDTH = 350;
    constexpr float HALF_DEPTH = 500;
    constexpr int COLOR_COUNT = 8;
    constexpr int HUE_STEP = 80;

    cv::Mat frame = cv::Mat::zeros(depth.size(), CV_8UC3);
    int number = 0;
    for (const cv::Point2f& candidate : _candidates) {
        const float z = candidate.y;
        const int middle = _pointCloud.project({candidate.x, 0, z}).x;
        const int halfWidth = truncate(HALF_WIDTH / _pointCloud.kx() / z);
        const cv::Rect strip =
            cv::Rect(middle - halfWidth, 0, 2 * halfWidth, depth.rows) & cv::Rect({}, depth.size());
        // Steps of 80 degrees, wrapped at 360, give eight different hues: 80, 160, 240, 320, 40,
        // 120, 200 and 0. The number also advances for a candidate outside the image.
        const int hue = ++number % COLOR_COUNT * HUE_STEP % 360;
        if (strip.empty())
            continue;
        cv::Mat isNear;
        cv::inRange(depth(strip), std::ceil(z - HALF_DEPTH), std::floor(z + HALF_DEPTH), isNear);
        frame(strip).setTo(colorOfHue(static_cast<float>(hue)), isNear);
    }
    utils::display::show("frame", frame);
}

void SimpleSegmentation::showScene(const std::vector<cv::Point2f>& centers) const
{
    constexpr int CIRCLE_RADIUS = 50;

    cv::Mat_<cv::Vec3b> scene(_density.size());
    std::transform(_density.begin(), _density.end(), scene.begin(), [](int density) {
        return density == 0 ? cv::Vec3b()
                            : colorOfHue(static_cast<float>(density) * 360 / MAX_DENSITY);
    });
    // The scene has one pixel per cell, which is why it takes the centres in cells and not
    // _candidates. The radius stands for 500 mm.
    for (const cv::Point2f& center : centers)
        cv::circle(scene, center, CIRCLE_RADIUS, {0, 255, 0}, 2);
    utils::display::show("scene", scene);
}

cv::Point2f meanShift(const cv::Mat_<int>& density, cv::Point2f point, float halfSize,
                      int maxIterations)
{
    double previousMass = 0;
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        const cv::Point first(truncate(point.x - halfSize), truncate(point.y - halfSize));
        const cv::Point last(truncate(point.x + halfSize), truncate(point.y + halfSize));
        // A window that would leave the grid ends the search, so a peak close to the border is
        // returned unmoved.
        if (first.x < 0 || first.y < 0 || last.x >= density.cols || last.y >= density.rows)
            break;

        double mass = 0;
        cv::Point2d moment;
        for (int y = first.y; y < last.y; ++y) {
            for (int x = first.x; x < last.x; ++x) {
                mass += density(y, x);
                moment += cv::Point2d(x, y) * density(y, x);
            }
        }
        // This also stops at an empty window in the first round, before the division by mass.
        // Since the mass has to grow, the point cannot swing between two places.
        if (mass <= previousMass)
            break;
        point = moment / mass;
        previousMass = mass;
    }
    return point;
}

} // namespace qel::segmentation
