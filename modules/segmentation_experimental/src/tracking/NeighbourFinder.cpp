/*
 * Finds which segments touch each other or the edges of the view, and links them in both
 * directions. One pass over the label map compares each labelled pixel with the last labelled one
 * to its left and above it, and sums up these meetings for each pair of ids. The sums then become
 * neighbour links with a mean depth step. The pass also marks sensor shadows in the scratch mask.
 * The extent of valid depth is remembered between frames, so that the borders lie where readings
 * end and not at the edge of the image.
 */
#include "tracking/NeighbourFinder.h"

#include "ni/CoordConverter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

using Mode = UserSegmentatorParams::Mode;
using utils::ni::truncate;

/// Millimetres between the projector and the camera, and what is added for ragged shadow edges.
constexpr float BASELINE = 75;
constexpr float BASELINE_MARGIN = 20;

/// A segment of less than this many dm², such as a head, reaches farther down to its neighbour.
constexpr float SMALL_AREA = 5;
constexpr int SMALL_SEGMENT_REACH = 250;

/// A mean depth step of more millimetres than this puts one segment in front of the other.
constexpr float OCCLUDING_STEP = 100;

void countBorderPixels(const SegmentsInfo& info)
{
    const cv::Mat1w& labels = info.segmentLabels;
    std::vector<int> counts(info.segmentCount + 1);
    for (int row = 0; row < labels.rows; ++row) {
        const bool edgeRow = row == 0 || row + 1 == labels.rows;
        const uint16_t* here = labels[row];
        const uint16_t* above = edgeRow ? nullptr : labels[row - 1];
        const uint16_t* below = edgeRow ? nullptr : labels[row + 1];
        for (int col = 0; col < labels.cols; ++col) {
            const int label = here[col];
            // `edgeRow` has to be tested first, because `above` and `below` are null in those
            // rows. An unlabelled neighbour also makes a border pixel.
            if (label != 0 &&
                (edgeRow || col == 0 || col + 1 == labels.cols || here[col - 1] != label ||
                 here[col + 1] != label || above[col] != label || below[col] != label))
                ++counts[label];
        }
    }
    for (const auto& [id, segment] : info.segmentMap) {
        // Adds to the old value, so the count must start at 0 for each new segment.
        if (id > 0)
            segment->borderPixels += counts[id];
    }
}

/// Where `other` lies as seen from `own`, whose side is `meanStep` deeper.
NeighbourLink::Kind kindOf(int own, int other, float meanStep)
{
    const auto isSideBorder = [](int id) { return id == LEFT_BORDER || id == RIGHT_BORDER; };
    // With own at 2200 and other at 2000 the step is 200, so other is in front; at 2050 the two
    // are level. A side border has no depth of its own and counts as in front of any segment.
    if (meanStep > OCCLUDING_STEP || isSideBorder(other))
        return NeighbourLink::Kind::InFront;
    if (meanStep < -OCCLUDING_STEP || isSideBorder(own))
        return NeighbourLink::Kind::Behind;
    return NeighbourLink::Kind::Level;
}

} // namespace

struct NeighbourFinder::Limits {
    explicit Limits(const Camera& camera)
        : horizontalGap(camera.width / 20), verticalGap(camera.height / 30)
    {
        const auto focalLength = static_cast<float>(std::abs(camera.fx));
        // A gap of g pixels at depth d spans g * d / focal length millimetres, so comparing g * d
        // with this product tests the span without a division.
        reach = truncate(focalLength * SMALL_SEGMENT_REACH);
        disparityScale =
            truncate(std::trunc(BASELINE * focalLength) + BASELINE_MARGIN * focalLength);
    }

    int horizontalGap; ///< Pixels nearer to each other than this touch.
    int verticalGap;
    int reach;              ///< `SMALL_SEGMENT_REACH` in pixels, times the depth.
    int64_t disparityScale; ///< A point's disparity in pixels, times its depth.
};

void NeighbourFinder::findNeighbours(SegmentsInfo& info)
{
    const cv::Size size = info.segmentLabels.size();
    _contacts.clear();
    info.scratchMask.create(size);
    // `create` does not clear the pixels, and the scan only ever sets them.
    info.scratchMask = 0;

    countBorderPixels(info);
    // The scan uses the bounds of earlier frames; this frame's depth widens them only afterwards.
    // Until bounds of this size exist, the borders lie just outside the image.
    scan(info, size == _boundsSize ? _depthBounds : Sides{-1, size.width, -1, size.height});
    growDepthBounds(info.workingDepth);
    linkSegments(info);
}

void NeighbourFinder::scan(SegmentsInfo& info, const Sides& sides)
{
    const Limits limits(info.camera);
    const int cols = info.segmentLabels.cols;

    std::vector<Sample> lastInColumn(cols);
    // The top border stands in as the pixel above each column, so the first segment met there is
    // tested against it like any other.
    for (int col = 0; col < cols; ++col)
        lastInColumn[col] = {TOP_BORDER, {col, sides.top}, 0};

    for (int row = 0; row < info.segmentLabels.rows; ++row) {
        const uint16_t* labels = info.segmentLabels[row];
        const uint16_t* depths = info.workingDepth[row];
        Sample lastInRow{LEFT_BORDER, {sides.left, row}, 0};
        for (int col = 0; col < cols; ++col) {
            const Sample current{labels[col], {col, row}, depths[col]};
            if (current.label == 0) {
                // A reading of no segment parts the segments on either side; a hole does not.
                if (current.depth != 0)
                    lastInRow.label = 0;
                continue;
            }
            if (lastInColumn[col].label != current.label)
                meetVertically(current, lastInColumn[col], info, limits);
            if (lastInRow.label != current.label && lastInRow.label != 0)
                meetHorizontally(current, lastInRow, info, limits);
            lastInColumn[col] = lastInRow = current;
        }
        if (lastInRow.label > 0 && sides.right - lastInRow.pixel.x < limits.horizontalGap)
            addContact(lastInRow, {RIGHT_BORDER, {cols, row}, 0}, 0);
    }
}

void NeighbourFinder::meetVertically(const Sample& current, const Sample& above,
                                     const SegmentsInfo& info, const Limits& limits)
{
    const int gap = current.pixel.y - above.pixel.y;
    const int step = current.depth - above.depth;
    // With a focal length of 110 pixels the reach is 27500: at 2000 mm, a small upper segment
    // touches across 12 pixels (24000) but not across 14 (28000). Larger ones must be within
    // `verticalGap`.
    const bool touches =
        gap < limits.verticalGap || (std::abs(step) < SMALL_SEGMENT_REACH &&
                                     gap * std::max(current.depth, above.depth) < limits.reach &&
                                     info.segmentMap.at(above.label)->area < SMALL_AREA);
    if (touches)
        addContact(current, above, above.label > 0 ? step : 0);
}

void NeighbourFinder::meetHorizontally(const Sample& current, const Sample& left,
                                       SegmentsInfo& info, const Limits& limits)
{
    const Mode mode = info.params.mode;
    const int gap = current.pixel.x - left.pixel.x;
    int step = left.label > 0 ? current.depth - left.depth : 0;

    // A shadow is as wide as the disparities of its two sides differ, and clings to the near side.
    int64_t shadow = 0;
    if (left.label > 0 && mode != Mode::TimeOfFlight) {
        const bool fallsRight = mode == Mode::StructuredLight;
        step = fallsRight ? step : -step;
        // Disparity is scale / depth, so two depths differ by scale * step / (depth * depth). At a
        // focal length of 110 the scale is 10450; with 700 on the left and 2000 on the right, a
        // structured-light shadow is 9 pixels wide. Both depths must be non-zero.
        shadow = limits.disparityScale * step / current.depth / left.depth;
        // Only the gap - 1 pixels between the two samples can be marked. A negative shadow means
        // that the near side is the one that casts none here, and marks nothing.
        const auto width = static_cast<int>(std::clamp<int64_t>(shadow, 0, gap - 1));
        const int first = fallsRight ? left.pixel.x + 1 : current.pixel.x - width;
        std::fill_n(info.scratchMask[current.pixel.y] + first, width, 1);
    }
    // The unclamped shadow is compared, so with a shadow of 9 a gap of 7 pixels still makes a
    // contact, though it is beyond a `horizontalGap` of 6.
    if (gap < limits.horizontalGap || (left.label > 0 && gap <= shadow))
        addContact(current, left, step);
}

void NeighbourFinder::addContact(const Sample& a, const Sample& b, int difference)
{
    // Each pair is stored under its smaller id first. The difference changes sign with the swap,
    // so that meetings from either side add up instead of cancelling out.
    if (a.label > b.label)
        return addContact(b, a, -difference);
    ContactRecord& contact = _contacts[{a.label, b.label}];
    // Count and sum grow with each meeting, but the two pixels are those of the latest one.
    contact = {contact.count + 1, contact.depthSum + difference, a.pixel, b.pixel};
}

// Expects the smaller id as `a`; the other way round nothing is found. The answers last until the
// next `findNeighbours`.
std::optional<ContactRecord> NeighbourFinder::getContact(int a, int b) const
{
    const auto found = _contacts.find({a, b});
    return found != _contacts.end() ? std::optional(found->second) : std::nullopt;
}

void NeighbourFinder::growDepthBounds(const cv::Mat1w& depth)
{
    const cv::Rect seen = cv::boundingRect(cv::Mat(depth != 0));
    if (seen.empty())
        return;
    // The sides are the first columns and rows without readings: if columns 10 to 119 have some,
    // left is 9 and right is 120.
    Sides sides{seen.x - 1, seen.br().x, seen.y - 1, seen.br().y};
    // At an unchanged size the bounds only ever widen, so one frame with few readings does not
    // pull the borders inwards. A new size starts afresh.
    if (depth.size() == _boundsSize) {
        sides = {std::min(sides.left, _depthBounds.left), std::max(sides.right, _depthBounds.right),
                 std::min(sides.top, _depthBounds.top),
                 std::max(sides.bottom, _depthBounds.bottom)};
    }
    _depthBounds = sides;
    _boundsSize = depth.size();
}

void NeighbourFinder::linkSegments(SegmentsInfo& info) const
{
    for (const auto& [ids, contact] : _contacts) {
        // `at` throws for an unknown id, so the map needs entries for the borders as well as for
        // the segments.
        const SegmentPtr& a = info.segmentMap.at(ids.first);
        const SegmentPtr& b = info.segmentMap.at(ids.second);
        // Steps of 80, 120 and 190 have a mean of 130, which is enough to put `b` in front
        // although one of them is below 100.
        const float step = static_cast<float>(contact.depthSum) / contact.count;
        const cv::Point3f pointA = info.pointAt(contact.a);
        const cv::Point3f pointB = info.pointAt(contact.b);
        // Links are appended, so running this twice on the same segments would double them.
        a->neighbours.push_back(
            {b, kindOf(a->id, b->id, step), step, contact.count, pointA, pointB});
        b->neighbours.push_back(
            {a, kindOf(b->id, a->id, -step), -step, contact.count, pointB, pointA});
    }
}

} // namespace qel::segmentation_experimental
