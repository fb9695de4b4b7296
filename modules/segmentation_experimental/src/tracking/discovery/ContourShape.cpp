/*
 * Recognises a head on shoulders in the upper outline of a segment. The outline is walked pixel by
 * pixel in the label image, turned into real-world points, smoothed and thinned, and its highest
 * point is taken as the top of the head. From there findFlank goes down each side, looking for a
 * steep fall followed by a gentler slope, and testContourShape compares the two sides. Rows grow
 * downwards in the image, but y grows upwards in the real-world points.
 */
#include "tracking/discovery/ContourShape.h"

#include <algorithm>
#include <array>
#include <optional>

namespace qel::segmentation_experimental {
namespace {

struct Offset {
    int x, y;
};

/// Clockwise from straight up.
constexpr std::array<Offset, 8> DIRECTIONS{
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr size_t QUARTER_TURN_LEFT = 6;

/// Moves one pixel clockwise along the outline of a region. False for a region of one pixel.
bool followOutline(const cv::Mat1w& labels, cv::Point& pixel, size_t& direction)
{
    const cv::Rect image({}, labels.size());
    for (size_t turn = 0; turn < DIRECTIONS.size(); ++turn) {
        // The search starts a quarter turn left of the last heading and sweeps clockwise, which
        // keeps the outside of the region on the left. After a step to the right (2) it tries up
        // (0) first, then up-right (1), then right again.
        const size_t candidate = (direction + QUARTER_TURN_LEFT + turn) % DIRECTIONS.size();
        const cv::Point next(pixel.x + DIRECTIONS[candidate].x, pixel.y + DIRECTIONS[candidate].y);
        if (image.contains(next) && labels(next) == labels(pixel)) {
            pixel = next;
            direction = candidate;
            return true;
        }
    }
    return false;
}

/// Pixels are in raster order, so the first in a column is the topmost.
std::optional<cv::Point> topOfColumn(const DepthSegment& segment, int column)
{
    const auto top = std::find_if(segment.pixels.begin(), segment.pixels.end(),
                                  [column](cv::Point pixel) { return pixel.x == column; });
    return top != segment.pixels.end() ? std::optional(*top) : std::nullopt;
}

/// Smoothed, and thinned out to no fewer than 30 points.
Contour simplified(const Contour& contour)
{
    constexpr int POINTS = 30;
    constexpr int SMOOTHING_RADIUS = 3;

    const auto count = static_cast<int>(contour.size());
    Contour result;
    // The integer division keeps the step small: 100 points give a step of 3 and 34 results, while
    // 59 points give a step of 1 and all stay.
    for (int i = 0; i < count; i += std::max(count / POINTS, 1)) {
        cv::Point3f sum;
        float weightSum = 0;
        for (int j = std::max(i - SMOOTHING_RADIUS, 0);
             j <= std::min(i + SMOOTHING_RADIUS, count - 1); ++j) {
            // Weights fall from 1 at the point itself to 1/4 three places away. Dividing by their
            // sum keeps the ends right, where the window is cut short.
            const float weight = 1.f / (std::abs(j - i) + 1);
            sum += contour[j] * weight;
            weightSum += weight;
        }
        result.push_back(sum / weightSum);
    }
    return result;
}

struct Flank {
    cv::Point3f steep; ///< Where the side of the head begins.
    cv::Point3f shoulder;
};

/// Walks down from the peak, to the left for a `side` of -1 and to the right for +1.
std::optional<Flank> findFlank(const Contour& contour, int peak, int side)
{
    constexpr double MAX_DISTANCE = 400;
    constexpr double STEEP_DEGREES = 60;
    constexpr double SHOULDER_DEGREES = 45;

    std::optional<cv::Point3f> steep;
    for (int i = peak; i + side >= 0 && i + side < static_cast<int>(contour.size()); i += side) {
        const cv::Point3f& point = contour[i];
        if (cv::norm(point - contour[peak]) > MAX_DISTANCE)
            break;
        const cv::Point3f step = contour[i + side] - point;
        // The angle below the horizontal, seen outwards from the head on either side. Going 10 out
        // and 20 down gives 63 degrees, which is steep; 10 out and 5 down gives 27, which is a
        // shoulder. Where the outline turns back inwards under the head the angle passes 90 and
        // still counts as steep.
        const double descent =
            std::atan2(point.y - contour[i + side].y, side * step.x) / CV_PI * 180;
        // Before the steep part the outline may rise a little, as over uneven hair; after it, any
        // rise ends the search without a shoulder.
        if (descent < (steep ? 0 : -STEEP_DEGREES))
            break;
        if (steep && descent > 0 && descent < SHOULDER_DEGREES)
            return Flank{*steep, point};
        if (!steep && descent > STEEP_DEGREES)
            steep = point;
    }
    return std::nullopt;
}

bool showsHeadOnShoulders(const DepthSegment& segment, const SegmentsInfo& info)
{
    const Contour contour = simplified(traceContour(segment, info));
    const auto peak =
        std::max_element(contour.begin(), contour.end(),
                         [](const cv::Point3f& a, const cv::Point3f& b) { return a.y < b.y; });
    return testContourShape(contour, static_cast<int>(peak - contour.begin()));
}

} // namespace

bool detectContourShape(DepthSegment& segment, const SegmentsInfo& info)
{
    constexpr int REQUIRED_HITS = 3;

    const bool hit = segment.isHumanShaped() && showsHeadOnShoulders(segment, info);
    segment.contourHits = hit ? segment.contourHits + 1 : 0;
    // Equality makes this true once per unbroken run: a fourth hit raises the count to 4 and gives
    // false. One miss starts the count again from 0.
    return segment.contourHits == REQUIRED_HITS;
}

Contour traceContour(const DepthSegment& segment, const SegmentsInfo& info)
{
    if (segment.pixels.empty())
        return {};
    // Neither result is checked, so the segment must have a pixel both in column `rect.x` and in
    // column `rect.br().x`.
    cv::Point pixel = *topOfColumn(segment, segment.rect.x);
    const cv::Point end = *topOfColumn(segment, segment.rect.br().x);

    // An outline passes no pixel more than four times, so a longer walk is going round in circles.
    const size_t longest = 4 * segment.pixels.size();
    Contour contour;
    size_t direction = 0;
    // The end pixel itself is not added, so a segment one column wide gives an empty contour.
    while (pixel != end && contour.size() < longest) {
        contour.push_back(info.pointAt(pixel));
        if (!followOutline(info.segmentLabels, pixel, direction))
            break;
    }
    return contour;
}

Contour topProfile(const DepthSegment& segment, const SegmentsInfo& info)
{
    Contour profile;
    for (int column = segment.rect.x; column <= segment.rect.br().x; ++column) {
        if (const std::optional<cv::Point> top = topOfColumn(segment, column))
            profile.push_back(info.pointAt(*top));
    }
    return profile;
}

bool testContourShape(const Contour& contour, int peak)
{
    constexpr float MAX_BEYOND_SHOULDER = 700;
    constexpr float MAX_ASYMMETRY = 60;
    constexpr float MIN_HEAD_HEIGHT = 120;
    constexpr float MAX_HEAD_HEIGHT = 280;

    const std::optional<Flank> left = findFlank(contour, peak, -1);
    const std::optional<Flank> right = left ? findFlank(contour, peak, +1) : std::nullopt;
    // An empty contour leaves here, before `contour[peak]` is read, because findFlank cannot take
    // a step in it.
    if (!right)
        return false;

    const cv::Point3f& head = contour[peak];
    const cv::Point3f neck = (left->shoulder + right->shoulder) * 0.5f;
    const float headHeight = head.y - neck.y;
    // With the head at a height of 1700 and shoulders at 1480 and 1500, the neck is at 1490 and
    // the head 210 high, which passes; the shoulders differ by 20 of the allowed 60. The neck may
    // not be nearer to the camera than the head.
    return left->shoulder.x - contour.front().x <= MAX_BEYOND_SHOULDER &&
           contour.back().x - right->shoulder.x <= MAX_BEYOND_SHOULDER &&
           std::abs(left->steep.y - right->steep.y) <= MAX_ASYMMETRY &&
           std::abs(left->shoulder.y - right->shoulder.y) <= MAX_ASYMMETRY && neck.z >= head.z &&
           headHeight >= MIN_HEAD_HEIGHT && headHeight <= MAX_HEAD_HEIGHT;
}

} // namespace qel::segmentation_experimental
