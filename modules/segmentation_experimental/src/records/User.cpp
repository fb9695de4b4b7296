/*
 * Derives a user's boxes, contacts, reference area and pose from the segments it holds, and tests
 * segments and the depth image against that pose. `area` and `center` are read but not computed
 * here, so they must be current before the update. Contacts are found before the reference area,
 * which is only learnt while nothing foreign lies in front. The shape and occlusion tests use the
 * position and axes that the last pose update left.
 */
#include "records/User.h"

#include "ni/CoordConverter.h"

#include <algorithm>
#include <cmath>

namespace qel::segmentation_experimental {

bool User::updateGeometry()
{
    constexpr float MAX_BODY_AREA = 100;
    constexpr int MAX_SMALL_FRAMES = 60;

    log.lines.clear();
    updateBoxes();
    updateContact();
    updateReferenceArea();

    // The first 59 undersized frames return true and the 60th returns false; a frame of acceptable
    // size restarts the count. Too large an area fails at once. In both cases the pose keeps its
    // earlier value.
    if (area < MIN_BODY_AREA)
        return ++smallAreaFrames < MAX_SMALL_FRAMES;
    if (area > MAX_BODY_AREA)
        return false;

    smallAreaFrames = 0;
    singleSegment = segments.size() == 1 && !segments.front()->split;
    updatePose();
    return true;
}

void User::updateBoxes()
{
    const auto isAttached = [](const SegmentPtr& segment) {
        return segment->assignReason == AssignReason::Attached;
    };
    // Attached pieces do not stretch the boxes unless the user has nothing else.
    const bool onlyAttached = std::all_of(segments.begin(), segments.end(), isAttached);

    static_cast<Bounds&>(*this) = {};
    rect = {};
    normRect = {};
    // Uniting with the cleared rectangle would pull the box to the image's corner at 0, 0, so the
    // first segment replaces it.
    bool first = true;
    for (const SegmentPtr& segment : segments) {
        if (isAttached(segment) && !onlyAttached)
            continue;
        extendBounds(segment->minPoint);
        extendBounds(segment->maxPoint);
        rect = first ? segment->rect : united(rect, segment->rect);
        normRect = first ? segment->normRect : united(normRect, segment->normRect);
        first = false;
    }
}

void User::updateContact()
{
    touchesUser = false;
    for (const SegmentPtr& segment : segments) {
        int longest = 0;
        segment->forEachNeighbour([&](const NeighbourLink& link, const SegmentPtr& neighbour) {
            // Any differing user id counts, so an unassigned segment or a side border in front
            // also sets `touchesUser`, and `contactUserId` may become 0 or negative.
            if (link.kind != NeighbourLink::Kind::InFront || neighbour->userId == segment->userId)
                return;
            touchesUser = true;
            if (link.count > longest) {
                longest = link.count;
                contactUserId = neighbour->userId;
                // A contact of a single pair scores 0; 11 pairs with a mean step of 150 mm score
                // 1500.
                contactScore = link.meanStep * (link.count - 1);
            }
        });
    }
}

void User::updateReferenceArea()
{
    constexpr size_t MAX_SEGMENTS_IN_PLAIN_VIEW = 2;

    if (!touchesUser && !segments.empty()) {
        referenceAreaSet = true;
        contactUserId = 0;
        // The floor of 1 keeps the division below valid.
        referenceArea = std::max(area, 1.f);
        if (segments.size() <= MAX_SEGMENTS_IN_PLAIN_VIEW && area > MIN_BODY_AREA)
            meanArea = 0.5f * (area + meanArea);
    }
    // With a reference of 80 dm² and 60 now visible, a quarter is missing; an area above the
    // reference gives 0.
    missingFraction = referenceAreaSet ? std::max(0.f, referenceArea - area) / referenceArea : 0;
}

void User::updatePose()
{
    // Set before the early return, so the position is updated even when the segments have no
    // pixels and the axes stay as they were.
    position = center;

    Moments moments;
    cv::Point3f pointSum;
    int pointCount = 0;
    for (const SegmentPtr& segment : segments) {
        // Each segment's moments are already scaled to its full pixel count, so they can be added
        // and divided by the total. Using the common mean includes the spread between segments.
        moments += segment->moments;
        pointSum += segment->center * segment->pixelCount;
        pointCount += segment->pixelCount;
    }
    if (pointCount == 0)
        return;
    covariance = covarianceOf(moments, pointCount, pointSum / pointCount);
    axes = principalAxes(covariance);
}

bool User::matchesShape(const DepthSegment& segment) const
{
    constexpr double MAX_DISTANCE = 500;
    constexpr double MIN_AXIS_COSINE = 0.7;
    constexpr double MAX_RELATIVE_CHANGE = 0.4;

    if (cv::norm(segment.center - position) >= MAX_DISTANCE)
        return false;

    const Axes other =
        principalAxes(covarianceOf(segment.moments, segment.pixelCount, segment.center));
    const double length = cv::norm(axes[0]);
    const double otherLength = cv::norm(other[0]);
    if (length == 0 || otherLength == 0)
        return false;

    // An eigenvector's sign is arbitrary, so opposite directions count as the same axis.
    const double cosine = std::abs(other[0].ddot(axes[0])) / (otherLength * length);
    const double elongation = length / (length + cv::norm(axes[1]) + cv::norm(axes[2]));
    const double otherElongation =
        otherLength / (otherLength + std::hypot(cv::norm(other[1]), cv::norm(other[2])));
    return cosine > MIN_AXIS_COSINE &&
           std::abs(length - otherLength) / length < MAX_RELATIVE_CHANGE &&
           std::abs(elongation - otherElongation) / elongation < MAX_RELATIVE_CHANGE;
}

bool User::isUnoccluded(const SegmentsInfo& info) const
{
    constexpr int WINDOW_RADIUS = 10;
    constexpr float MIN_GAP = 100;
    constexpr double MAX_COVERED = 0.1;

    const cv::Point2f pixel = info.camera.project(position);
    const auto windowAround = [](float middle, int size) {
        // Clamping keeps positions far outside the image from overflowing the window's bounds:
        // they yield an empty range. In an image of 240 rows, row 5 gives rows 0 to 14.
        const int index =
            std::clamp(utils::ni::truncate(middle), -WINDOW_RADIUS, size + WINDOW_RADIUS);
        return cv::Range(std::max(index - WINDOW_RADIUS, 0), std::min(index + WINDOW_RADIUS, size));
    };
    const cv::Range rows = windowAround(pixel.y, info.workingDepth.rows);
    const cv::Range cols = windowAround(pixel.x, info.workingDepth.cols);
    if (rows.empty() || cols.empty())
        return false;

    int measured = 0;
    int inFront = 0;
    for (const uint16_t depth : info.workingDepth(rows, cols)) {
        measured += depth != 0;
        inFront += depth != 0 && depth < position.z - MIN_GAP;
    }
    // Of 400 measured pixels, fewer than 40 may be in front. With no measurement at all the strict
    // comparison fails, so the user does not count as unoccluded.
    return inFront < MAX_COVERED * measured;
}

void User::sortSegments()
{
    // Equal areas keep their order. The list must not be empty, since its front is marked next.
    std::stable_sort(segments.begin(), segments.end(), largerArea);
    segments.front()->isMain = true;
}

} // namespace qel::segmentation_experimental
