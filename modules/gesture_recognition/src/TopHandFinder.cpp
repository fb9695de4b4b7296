/*
 * Locates a held-out hand in the top view of one user. `find` builds the grid, which the later
 * steps read, and `locate` then derives the body's centre and the zone in front of it, averages
 * the cells of that zone into a hand and puts the result through several rejection tests. A
 * position of (0, 0, 0) stands for "no hand" throughout. The debug pictures are painted along the
 * way and shown at the end, whether or not a hand was found.
 */
#include "gesture_recognition/TopHandFinder.h"

#include "display/Display.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

namespace qel::gesture_recognition {
namespace {

constexpr int ZONE_GAP_CELLS = 20; ///< From the body's centre to the hand zone.
// From the body's centre to the front edge of the user's box, so 300 mm.
constexpr int MIN_REACH_CELLS = 30;
// Pixels, not cells: a few full cells can be enough.
constexpr int MIN_ZONE_PIXELS = 400;
constexpr int HEAD_RADIUS_CELLS = 10;
constexpr float CROWN_TO_HEAD_MM = 100;
constexpr float MIN_CROWN_TO_HAND_MM = 250;
// The width of the strips in which the zone is searched for two arms.
constexpr int BAND_CELLS = 10;
constexpr double PEAK_SHARE = 0.125;     ///< Of the fullest band.
constexpr double MIN_HAND_SHARE = 0.005; ///< Of the user's pixels.
constexpr int HAND_RADIUS_PIXELS = 10;

const cv::Scalar RED = CV_RGB(255, 0, 0);
const cv::Scalar GREEN = CV_RGB(0, 255, 0);
const cv::Scalar BLUE = CV_RGB(0, 0, 255);

cv::Vec3b grey(int level)
{
    return cv::Vec3b::all(static_cast<uint8_t>(level));
}

// Goes row by row and leaves out the far edges, so a rectangle without a positive width and height
// visits nothing.
template <typename Visit>
void forEachCell(const cv::Rect& cells, Visit visit)
{
    for (int row = cells.y; row < cells.br().y; ++row) {
        for (int column = cells.x; column < cells.br().x; ++column)
            visit(cv::Point(column, row));
    }
}

class WeightedMean {
public:
    void add(cv::Point2d point, double weight)
    {
        _sum += point * weight;
        _weight += weight;
    }

    /// (0, 0) while there is no weight.
    cv::Point2d value() const { return _weight > 0 ? _sum / _weight : _sum; }

private:
    cv::Point2d _sum;
    double _weight = 0;
};

cv::Point truncated(cv::Point2d point)
{
    return {static_cast<int>(point.x), static_cast<int>(point.y)};
}

/// Says why there is no hand.
cv::Point3f reject(const char* reason)
{
    std::cout << reason << std::endl;
    return {};
}

} // namespace

void TopHandFinder::find(const cv::Mat& depth, const cv::Mat& labels, uint16_t userId,
                         HandPoint& hand)
{
    // 255 where the label matches, 0 elsewhere. Pixels without a measured depth are included, so
    // readers of the mask check the depth themselves where it matters.
    const cv::Mat userMask = labels == userId;
    // Has to come first: both the drawing and the search read the grid.
    _grid.build(depth, labels, userId);
    drawDepthView(depth, userMask);
    locate(depth, userMask, hand);
    showViews(hand);
}

void TopHandFinder::locate(const cv::Mat& depth, const cv::Mat& userMask, HandPoint& hand)
{
    // `bodyPoint` keeps the caller's value here, since an empty grid has no centre to offer.
    if (_grid.empty()) {
        hand.position = reject("EMPTY MAP");
        return;
    }

    const Body body = analyzeBody();
    // Must precede `findHandInZone`, which marks its result on this picture.
    drawTopView(body);
    hand.bodyPoint = TopView::toRealWorld(body.center, body.headHeight);
    if (!reachesOut(body)) {
        hand.position = reject("BODY THRESHOLD");
        return;
    }

    // If the crown is 400 mm above the optical axis, a hand at 200 is dropped because only 200 mm
    // separate them, while one at 150 is kept.
    hand.position = findHandInZone(body.zone, depth, userMask);
    // That high up, it is more likely the head of someone who leans forward.
    if (_grid.topHeight() - hand.position.y < MIN_CROWN_TO_HAND_MM) {
        std::cerr << "!!!!!!!!!!!!!!!" << std::endl;
        hand.position = {};
        return;
    }
    // A rejected hand has z = 0 and cannot be projected, so `pixel` stays as it was.
    if (hand.position.z > 0)
        hand.pixel = _converter.realWorldToPixel(hand.position);
    std::cerr << hand.bodyPoint.z << ' ' << depth.at<uint16_t>(_grid.topPixel()) << ' '
              << hand.position.z << std::endl;
}

TopHandFinder::Body TopHandFinder::analyzeBody() const
{
    // Weighted by density rather than by count, so that a thin arm hardly moves the centre.
    WeightedMean mean;
    forEachCell(_grid.box(), [&](cv::Point cell) { mean.add(cell, _grid.density(cell)); });
    const cv::Point center = truncated(mean.value());

    const cv::Point radius(HEAD_RADIUS_CELLS, HEAD_RADIUS_CELLS);
    // A square of 21 by 21 cells; the extra (1, 1) is there because a rectangle leaves out its
    // second corner.
    const float crown = _grid.maxHeight({center - radius, center + radius + cv::Point(1, 1)});

    cv::Rect zone = _grid.box();
    // The last row of the zone lies exactly 20 cells in front of the centre. With the box starting
    // at row 100 and the centre at 150, the height is 31 and the zone covers rows 100 to 130.
    zone.height = center.y - ZONE_GAP_CELLS + 1 - zone.y;
    return {center, crown - CROWN_TO_HEAD_MM, zone};
}

// A reach of 30 cells also guarantees that the zone is at least 11 rows high, which the later
// steps rely on.
bool TopHandFinder::reachesOut(const Body& body) const
{
    return body.center.y - body.zone.y >= MIN_REACH_CELLS &&
           _grid.countIn(body.zone) >= MIN_ZONE_PIXELS;
}

cv::Point3f TopHandFinder::findHandInZone(const cv::Rect& zone, const cv::Mat& depth,
                                          const cv::Mat& userMask)
{
    WeightedMean mean;
    int pixels = 0;
    double heightSum = 0;
    // With a zone of rows 100 to 130, the first factor falls from 31 in the front row to 1 in the
    // last. Cells whose density is 0, such as those at the rim of the grid, are left out of the
    // height as well.
    forEachCell(zone, [&](cv::Point cell) {
        // The further in front, the more it is hand and the less it is arm.
        const double weight = static_cast<double>(zone.br().y - cell.y) * _grid.density(cell);
        if (weight > 0) {
            mean.add(cell, weight);
            pixels += _grid.count(cell);
            heightSum += _grid.heightSum(cell);
        }
    });
    // Keeps the division below from dividing by zero.
    if (pixels == 0)
        return {};

    const cv::Point cell = truncated(mean.value());
    // The position uses the unrounded mean, whereas the window lookup below needs a whole cell.
    // The height is a plain average over pixels, without the weight towards the front.
    const cv::Point3f hand = TopView::toRealWorld(mean.value(), heightSum / pixels);
    if (holdsSeparateObjects(zone))
        return reject("FIRST TRUNCATION");
    // Of 20000 pixels in the user's box, at least 100 must lie in the 200 mm square around the
    // hand.
    if (_grid.countIn(TopView::window(cell)) < _grid.countIn(_grid.box()) * MIN_HAND_SHARE)
        return reject("SECOND TRUNCATION");
    if (isMostlyBehind(zone, hand, depth, userMask))
        return reject("THIRD TRUNCATION");

    cv::circle(_topView, cell, 3, RED);
    cv::rectangle(_topView, _grid.box(), BLUE);
    return hand;
}

/// Whether the zone's profile from left to right has two peaks far apart, as two arms give.
bool TopHandFinder::holdsSeparateObjects(const cv::Rect& zone) const
{
    // The bands overlap, each starting one column after the last, so a zone 60 columns wide gives
    // 51 of them. One narrower than a band gives none and counts as a single object.
    std::vector<int> bands;
    for (int column = zone.x; column + BAND_CELLS <= zone.br().x; ++column)
        bands.push_back(_grid.countIn({column, zone.y, BAND_CELLS, zone.height}));
    if (bands.empty())
        return false;
    const double threshold = *std::max_element(bands.begin(), bands.end()) * PEAK_SHARE;
    // For 60 columns this is 15, so it takes 16 low bands between two peaks to tell them apart.
    // Since bands overlap, an empty stretch of 25 columns is sure to give that many.
    const int widestGap = (zone.width + 1) / 4;

    std::optional<int> gap; // Bands since the last one in a peak.
    for (const int band : bands) {
        if (band > threshold) {
            // An empty optional compares less than any number, so the first peak never counts as
            // the end of a gap.
            if (gap > widestGap)
                return true;
            gap = 0;
        } else if (gap) {
            ++*gap;
        }
    }
    return false;
}

/// Whether the image around the supposed hand shows more of the body than of the zone.
bool TopHandFinder::isMostlyBehind(const cv::Rect& zone, const cv::Point3f& hand,
                                   const cv::Mat& depth, const cv::Mat& userMask) const
{
    const cv::Point3f at = _converter.realWorldToProjective(hand);
    const cv::Rect around(
        truncated({at.x - HAND_RADIUS_PIXELS, at.y - HAND_RADIUS_PIXELS}),
        cv::Point(cvCeil(at.x + HAND_RADIUS_PIXELS), cvCeil(at.y + HAND_RADIUS_PIXELS)));

    int behind = 0;
    int inFront = 0;
    // Clipped to the image, because a hand near its border has part of the square outside.
    forEachCell(around & cv::Rect({}, depth.size()), [&](cv::Point pixel) {
        // The same division as in `TopView::add`, so rows compare directly with the zone. If the
        // zone ends before row 131, a depth of 1309 mm is in front and 1310 is behind. Row 0 also
        // covers pixels without a measurement and is skipped.
        const int row = depth.at<uint16_t>(pixel) / TopView::CELL_MM;
        if (userMask.at<uint8_t>(pixel) && row != 0)
            ++(row < zone.br().y ? inFront : behind);
    });
    // A tie keeps the hand.
    return inFront < behind;
}

void TopHandFinder::drawDepthView(const cv::Mat& depth, const cv::Mat& userMask)
{
    constexpr int MM_PER_LEVEL = 32;

    _depthView = cv::Mat_<cv::Vec3b>::zeros(depth.size());
    forEachCell(cv::Rect({}, depth.size()), [&](cv::Point pixel) {
        if (userMask.at<uint8_t>(pixel))
            _depthView(pixel) = grey(depth.at<uint16_t>(pixel) / MM_PER_LEVEL);
    });
    cv::circle(_depthView, _grid.topPixel(), 3, BLUE);
}

void TopHandFinder::drawTopView(const Body& body)
{
    constexpr int LEVELS_PER_PIXEL = 4;

    _topView = cv::Mat_<cv::Vec3b>::zeros(TopView::ROWS, TopView::COLUMNS);
    forEachCell(_grid.box(), [&](cv::Point cell) {
        _topView(cell) = grey(LEVELS_PER_PIXEL * _grid.count(cell));
    });
    cv::circle(_topView, body.center, 3, GREEN);
    // The zone's end is exclusive, so the second line goes on its last row.
    for (const int row : {body.zone.y, body.zone.br().y - 1})
        cv::line(_topView, {0, row}, {TopView::COLUMNS, row}, GREEN);
}

void TopHandFinder::showViews(const HandPoint& hand)
{
    if (hand.bodyPoint.z > 0)
        cv::circle(_depthView, _converter.realWorldToPixel(hand.bodyPoint), 4, GREEN);
    if (hand.position.z > 0)
        cv::circle(_depthView, hand.pixel, 4, RED);

    // For an empty grid `locate` returns before drawing, and the picture would still be that of an
    // earlier call.
    if (!_grid.empty())
        utils::display::show("tview", _topView);
    utils::display::show("tdm", _depthView);
}

} // namespace qel::gesture_recognition
