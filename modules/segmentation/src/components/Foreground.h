#pragma once

#include <opencv2/core.hpp>

namespace qel::segmentation {

// Depths are in millimetres, 0 for none.

/// How far a reading may be off and still agree with the background: a sixteenth of the depth,
/// since the sensor's noise grows with the distance.
inline short toleranceAt(short depth)
{
    return static_cast<short>(depth >> 4);
}

/// Keeps in `motion` the pixels of `depth` up to `maxDistance` that differ from `background`.
void extractMotion(const cv::Mat_<short>& depth, cv::Mat_<short>& motion,
                   const cv::Mat_<short>& background, int maxDistance);

/// Deals each pixel of `depth` from 500 mm to `maxDistance` out to `backgroundMatch` if it agrees
/// with `background`, and to `foreground` if not. Both images are 0 everywhere else.
void splitBackground(const cv::Mat_<short>& depth, const cv::Mat_<short>& background,
                     cv::Mat_<short>& foreground, cv::Mat_<short>& backgroundMatch,
                     int maxDistance);

/// The distance between two depths, neither of them negative. It stays within 16 bits, which lets
/// the compiler take eight pixels at a time.
inline short depthDifference(short a, short b)
{
    return static_cast<short>(std::max(a, b) - std::min(a, b));
}

/// Whether two depths, of neighbouring pixels or of one pixel in two frames, show the same surface.
inline bool isSameSurface(short a, short b)
{
    constexpr int SMALLEST_GAP = 100;
    return std::abs(a - b) < SMALLEST_GAP;
}

} // namespace qel::segmentation
