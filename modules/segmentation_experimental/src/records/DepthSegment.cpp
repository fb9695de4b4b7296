/*
 * Builds up a segment's geometry point by point, carries its record over from the segment it
 * continues, and classifies it by fixed thresholds. The tests read the bounds, area, center and
 * pixel counts, so these must be filled in first. Lengths are in millimetres and areas in dm².
 */
#include "records/DepthSegment.h"

#include <algorithm>
#include <cmath>

namespace qel::segmentation_experimental {

void DepthSegment::accumulatePoint(const cv::Point3f& point, float weight)
{
    moments += momentsOf(point);
    // The surface that a pixel covers grows with the square of its depth: at 2000 mm it counts
    // four times as much as at 1000 mm.
    area += weight * point.z * point.z;
    extendBounds(point);
    const cv::Point3f box = extent();
    boxVolume = box.x * box.y * box.z;
}

void DepthSegment::addPixel(cv::Point pixel, const cv::Point3f& point, float weight)
{
    accumulatePoint(point, weight);
    registerPixel(pixel);
    ++pixelCount;
    // `pixelCount` already includes the new point, so the old mean weighs one less: for the third
    // pixel it counts twice and the point once.
    center = (center * (pixelCount - 1) + point) / pixelCount;
}

void DepthSegment::normalizeRect(int width, int height)
{
    // The copy to floats avoids integer division, which would turn nearly every fraction into 0.
    const cv::Rect2f box = rect;
    normRect = {box.x / width, box.y / height, box.width / width, box.height / height};
}

void DepthSegment::inherit(DepthSegment& previous)
{
    constexpr size_t HISTORY_LENGTH = 5;

    candidateFrames = previous.candidateFrames;
    moveFrames = previous.moveFrames;
    contourHits = previous.contourHits;
    stats = previous.stats;
    isNew = false;

    history.swap(previous.history);
    // Only the `DepthSegmentState` part is stored, so pixels and neighbours are not kept. Swapping
    // first puts `previous` in front of its own history; beyond five entries the oldest drops out.
    history.push_front(previous);
    if (history.size() > HISTORY_LENGTH)
        history.resize(HISTORY_LENGTH);
}

bool DepthSegment::isSimilar(const DepthSegment& other) const
{
    constexpr double MAX_CENTER_SHIFT = 700;
    constexpr double MAX_CORNER_SHIFT = 500;
    constexpr double MAX_AREA_CHANGE = 0.4;

    // Measuring the change against the larger area makes the test symmetric: 100 and 70 dm² pass,
    // 100 and 50 do not.
    return distance(other) < MAX_CENTER_SHIFT &&
           cv::norm(minPoint - other.minPoint) < MAX_CORNER_SHIFT &&
           cv::norm(maxPoint - other.maxPoint) < MAX_CORNER_SHIFT &&
           std::abs(area - other.area) < MAX_AREA_CHANGE * std::max(area, other.area);
}

bool DepthSegment::isTiny() const
{
    constexpr float MIN_SIDE = 10;
    constexpr float MIN_DEPTH = 3;

    const cv::Point3f box = extent();
    return pixelCount == 0 || box.x < MIN_SIDE || box.y < MIN_SIDE || box.z < MIN_DEPTH;
}

bool DepthSegment::isLarge() const
{
    constexpr double MIN_IMAGE_FRACTION = 0.01;
    constexpr float MIN_WIDTH = 250;
    constexpr float MIN_HEIGHT = 300;
    constexpr float MIN_DEPTH = 160;

    const cv::Point3f box = extent();
    return imageFraction > MIN_IMAGE_FRACTION && pixelCount >= 1 && box.x > MIN_WIDTH &&
           box.y > MIN_HEIGHT && box.z > MIN_DEPTH;
}

bool DepthSegment::isHumanShaped() const
{
    constexpr float MIN_HEIGHT = 700;
    constexpr float MAX_HEIGHT = 2500;
    constexpr float MAX_DEPTH = 900;

    const cv::Point3f box = extent();
    // `isLarge` already demands a depth above 160 mm. The last condition ties depth to width: a
    // shape 300 mm wide must be less than 600 mm deep.
    return isLarge() && box.y > MIN_HEIGHT && box.y < MAX_HEIGHT && box.z < MAX_DEPTH &&
           box.z < 2 * box.x;
}

bool DepthSegment::isAttachCandidate() const
{
    constexpr double MAX_NEW_AREA = 2;
    constexpr double MAX_BACKGROUND = 0.15;

    return !isTiny() && ((isNew && area < MAX_NEW_AREA) || backgroundFraction < MAX_BACKGROUND);
}

bool DepthSegment::isFarFrom(const DepthSegment& other) const
{
    constexpr double MAX_SIDEWAYS = 900;
    constexpr double MAX_REACH = 1000;
    constexpr double BEHIND_WEIGHT = 1.25; // Limbs reach forwards more readily than backwards.

    const double sideways = std::abs(other.center.x - center.x);
    const double inFront = other.center.z - center.z;
    const double along = inFront < 0 ? -BEHIND_WEIGHT * inFront : inFront;
    // With 400 mm sideways, a segment 700 mm in front of the body scores 200 + 700 = 900 and is
    // within reach; 700 mm behind, it scores 200 + 875 = 1075 and is too far.
    return sideways > MAX_SIDEWAYS || 0.5 * sideways + along > MAX_REACH;
}

void sortByPixelCount(SegmentList& segments)
{
    // Sorting ascending through reverse iterators gives descending order, and segments of equal
    // count keep their order.
    std::stable_sort(segments.rbegin(), segments.rend(), compareByPixelCount);
}

} // namespace qel::segmentation_experimental
