/*
 * Measures a closed contour: which side of it lies nearer to the camera, which way it runs and
 * where it peaks. Relative indices go through pointAt, which wraps around, so a step past either
 * end is fine, but an empty contour is accepted by findTopPoints alone. Peaks come from two walks
 * in opposite directions whose results are then compared.
 */
#include "helpers/Contours.h"

#include "helpers/Signals.h"
#include "ni/CoordConverter.h"

#include <algorithm>
#include <cmath>

namespace qel::segmentation {
namespace {

int lengthOf(const Contour& contour)
{
    return static_cast<int>(contour.size());
}

cv::Point pointAt(const Contour& contour, int index)
{
    return contour[wrapIndex(index, lengthOf(contour))];
}

/// The first point beyond `radius`, or the last one tried if a whole turn stays within it.
cv::Point leaveCircle(const Contour& contour, int index, int stride, float radius)
{
    const cv::Point center = pointAt(contour, index);
    cv::Point point = center;
    for (int offset = stride;
         std::abs(offset) < lengthOf(contour) && cv::norm(point - center) <= radius;
         offset += stride)
        point = pointAt(contour, index + offset);
    return point;
}

/// Walks a little more than one turn, so that a summit just before the start is left behind too.
void recordSummits(const Contour& contour, int width, int stride, std::vector<int>& summits)
{
    const int length = lengthOf(contour);
    const int start = stride > 0 ? 0 : length - 1;
    int top = start;
    for (int step = 0; step < length + width; ++step) {
        const int index = wrapIndex(start + step * stride, length);
        // Smaller y is higher in the image. The strict comparison keeps the first point met on a
        // flat top, so the two walks may record its opposite ends.
        if (contour[index].y < contour[top].y)
            top = index;
        // With a width of 10 and the top at x 50, reaching x 60 without meeting anything higher
        // records the top, and the search restarts from there.
        if (std::abs(contour[index].x - contour[top].x) >= width) {
            summits.push_back(top);
            top = index;
        }
    }
}

} // namespace

cv::Point pickNearerSide(const cv::Mat_<short>& depth, const Contour& contour, int index,
                         float distance)
{
    const cv::Point run = pointAt(contour, index + 1) - pointAt(contour, index - 1);
    // A flat run gives a vertical offset, a steep one a horizontal offset and an exact diagonal
    // both: a run of (2, 0) yields (0, distance).
    const cv::Point2f across(std::abs(run.x) <= std::abs(run.y) ? distance : 0,
                             std::abs(run.x) >= std::abs(run.y) ? distance : 0);
    const auto pixelAt = [&](cv::Point2f offset) {
        const cv::Point2f point = cv::Point2f(pointAt(contour, index)) + offset;
        return cv::Point(utils::ni::truncate(point.x), utils::ni::truncate(point.y));
    };
    const auto depthAt = [&](cv::Point pixel) {
        return cv::Rect({}, depth.size()).contains(pixel) ? depth(pixel) : 0;
    };

    const cv::Point positive = pixelAt(across);
    const cv::Point negative = pixelAt(-across);
    // Depth 0 loses to a known depth. On a tie, or without depth on both sides, the negative side
    // is returned, which may lie outside the image.
    const bool isPositiveNearer =
        depthAt(positive) != 0 && (depthAt(negative) == 0 || depthAt(negative) > depthAt(positive));
    return isPositiveNearer ? positive : negative;
}

float contourDirection(const Contour& contour, int index, float radius)
{
    const cv::Point2f chord =
        leaveCircle(contour, index, -1, radius) - leaveCircle(contour, index, 2, radius);
    return std::atan2(chord.y, chord.x);
}

std::vector<int> findTopPoints(const Contour& contour, int width)
{
    if (contour.empty())
        return {};
    std::vector<int> summits;
    recordSummits(contour, width, 1, summits);
    recordSummits(contour, width, -1, summits);

    // On a slope the two walks record different points; they agree only at a real summit.
    std::vector<int> confirmed;
    for (auto summit = summits.begin(); summit != summits.end(); ++summit) {
        // The tolerance is in contour indices, not in pixels: with a width of 40, 110 and 125
        // agree, while 110 and 130 do not.
        const auto confirms = [&](int later) { return std::abs(later - *summit) < width / 2; };
        if (std::any_of(summit + 1, summits.end(), confirms))
            confirmed.push_back(*summit);
    }
    return confirmed;
}

} // namespace qel::segmentation
