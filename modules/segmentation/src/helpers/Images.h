#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace qel::segmentation {

/// Adds `value`, modulo 256, to the pixels of a segment in an 8-bit image of one or three channels.
/// `connectivity` is 4 or 8, for which 1 and 0 stand as well.
void addAlongLine(cv::Mat& image, cv::Point from, cv::Point to, const cv::Scalar& value,
                  int connectivity);

/// Adds `value`, modulo 256, inside `rect` and on the column and the row just past it.
void addToRect(cv::Mat_<uint8_t>& image, const cv::Rect& rect, int value);

/// Walks from `start` towards `end`, and moves `end` to the first pixel whose depth differs from
/// that before it by more than `maxStep`, or else to the last pixel. True if there was no such
/// step.
bool followLine(const cv::Mat_<short>& depth, cv::Point start, cv::Point& end, int maxStep);

/// Numbers the 4-connected regions of value 1 from 2 on, and returns how many there are.
int labelRegions(cv::Mat_<float>& image);

/// Numbers the 4-connected regions of equal values up to 1, other than 0, from 2 on, and lists each
/// one's pixels. A pixel above 1 is taken to be numbered already.
void collectRegions(cv::Mat_<float>& image, std::vector<std::vector<cv::Point>>& regions);

/// The pixels that are nearest to the camera within `radius` pixels in x and in y.
std::vector<cv::Point> findNearestPoints(const cv::Mat_<short>& depth, int radius);

} // namespace qel::segmentation
