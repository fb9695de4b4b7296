/*
 * Answers questions about real-world points by projecting them into the user's normalised image:
 * is the point on the mask, how much of a segment falls into a gap of the mask, is there a
 * measured surface near it. The other methods all reach the image through project, and a point
 * that it refuses turns into their negative answer, false or a gap share of 1.
 */
#include "regression/UserImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qel::skeletonization::skeletonizer {

std::optional<cv::Point3f> UserImage::project(const cv::Point3f& point) const
{
    // Far outside any image, and well inside an int.
    constexpr float FARTHEST_PIXEL = 1 << 28;

    // Written as a negation so that a NaN depth is refused too.
    if (!(point.z > 0))
        return std::nullopt;
    const cv::Point3f image = _normalizer.normalizePoint(_converter.realWorldToProjective(point));
    // NaN fails both comparisons, so the casts to int in the callers get only values that fit.
    if (std::abs(image.x) < FARTHEST_PIXEL && std::abs(image.y) < FARTHEST_PIXEL)
        return image;
    return std::nullopt;
}

std::optional<cv::Point> UserImage::pixelOf(const cv::Point3f& point) const
{
    // The casts cut towards zero, so -0.5 lands in column 0 and not outside the image.
    if (const std::optional<cv::Point3f> image = project(point))
        return cv::Point(static_cast<int>(image->x), static_cast<int>(image->y));
    return std::nullopt;
}

bool UserImage::isOnSilhouette(const cv::Point3f& point) const
{
    const std::optional<cv::Point> pixel = pixelOf(point);
    return pixel && pixel->inside({{}, _mask.size()}) && _mask.at<uint8_t>(*pixel);
}

float UserImage::gapShare(const cv::Point3f& from, const cv::Point3f& to) const
{
    const std::optional<cv::Point> first = pixelOf(from), last = pixelOf(to);
    // Row 0 and column 0 are left out; a mask of one row or column leaves nothing to count.
    const cv::Rect counted(1, 1, _mask.cols - 1, _mask.rows - 1);
    if (!first || !last || counted.empty())
        return 1;
    if (*first == *last)
        return first->inside(counted) && _mask.at<uint8_t>(*first) ? 0 : 1;

    cv::LineIterator line(counted, *first, *last);
    int longestGap = 0, gap = 0;
    for (int i = 0; i < line.count; ++i, ++line) {
        // A run of misses is measured when a user pixel ends it: 1 0 0 1 1 gives 2 of 5 pixels,
        // 0.4.
        if (_mask.at<uint8_t>(line.pos()))
            longestGap = std::max(longestGap, std::exchange(gap, 0));
        else
            ++gap;
    }
    return line.count > 0 ? static_cast<float>(longestGap) / line.count : 1;
}

bool UserImage::hasSurfaceAt(const cv::Point3f& point, float radius, float tolerance) const
{
    // Real-world y points up and image y down, so subtracting this gives the corner at x - radius,
    // y + radius, the top left one.
    const cv::Point3f toCorner(radius, -radius, 0);
    const std::optional<cv::Point3f> topLeft = project(point - toCorner);
    const std::optional<cv::Point3f> bottomRight = project(point + toCorner);
    if (!topLeft || !bottomRight)
        return false;

    const int top = std::max(0, static_cast<int>(topLeft->y));
    const int left = std::max(0, static_cast<int>(topLeft->x));
    // Rounding down keeps a box that ends at -0.5 empty; a cast would make it reach row 0.
    const int bottom = std::min(_fullDepth.rows - 1, cvFloor(bottomRight->y));
    const int right = std::min(_fullDepth.cols - 1, cvFloor(bottomRight->x));
    const float farthest = topLeft->z + static_cast<float>(_normalizer.depthScale) * tolerance;

    for (int row = top; row <= bottom; ++row) {
        const uint16_t* depths = _fullDepth.ptr<uint16_t>(row);
        for (int column = left; column <= right; ++column) {
            if (depths[column] != 0 && depths[column] < farthest)
                return true;
        }
    }
    return false;
}

} // namespace qel::skeletonization::skeletonizer
