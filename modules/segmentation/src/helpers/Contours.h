#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace qel::segmentation {

/// A closed outline in an image: the last point is followed by the first.
using Contour = std::vector<cv::Point>;

/// Of the two pixels `distance` to either side of the contour's point `index`, the one that shows
/// something nearer. A pixel outside the image has no depth.
cv::Point pickNearerSide(const cv::Mat_<short>& depth, const Contour& contour, int index,
                         float distance);

/// The angle, in radians, of the chord from where the contour leaves the circle of `radius` around
/// its point `index` to where it entered that circle.
float contourDirection(const Contour& contour, int index, float radius);

/// The indices of the contour's summits in the image, such as heads: the points that are topmost
/// for `width` pixels in x, whichever way the contour is walked.
std::vector<int> findTopPoints(const Contour& contour, int width);

} // namespace qel::segmentation
