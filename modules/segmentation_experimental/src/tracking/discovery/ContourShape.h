#pragma once

#include "records/SegmentsInfo.h"

#include <vector>

namespace qel::segmentation_experimental {

/// Real-world points along an outline, from left to right.
using Contour = std::vector<cv::Point3f>;

/// True in the third frame in a row in which the segment is of human size and shows a head on
/// shoulders, which finds people who do not move. Keeps the segment's `contourHits`.
bool detectContourShape(DepthSegment& segment, const SegmentsInfo& info);

/// The segment's outline over its top, from its leftmost column up to its rightmost.
Contour traceContour(const DepthSegment& segment, const SegmentsInfo& info);

/// The topmost point of each of the segment's columns.
Contour topProfile(const DepthSegment& segment, const SegmentsInfo& info);

/// Whether the outline falls steeply on both sides of `contour[peak]` and then levels out into two
/// shoulders of about the same height, a head's length below.
bool testContourShape(const Contour& contour, int peak);

} // namespace qel::segmentation_experimental
