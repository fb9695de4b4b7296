/*
 * Adds to pixels along lines and in rectangles, follows a line up to a depth step, numbers
 * connected regions and finds local depth minima. Region numbers start at 2 so that a filled
 * region is not mistaken for a pixel still waiting with value 1; the flood fills rely on OpenCV's
 * defaults of four neighbours and equal values. The minima come from candidates that nearer pixels
 * replace during the scan, followed by a check of the candidates against each other.
 */
#include "helpers/Images.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cassert>

namespace qel::segmentation {
namespace {

constexpr int FIRST_REGION = 2;

struct DepthPixel {
    cv::Point pixel;
    short depth;

    bool isWithin(int radius, const DepthPixel& other) const
    {
        return std::abs(pixel.x - other.pixel.x) <= radius &&
               std::abs(pixel.y - other.pixel.y) <= radius;
    }
};

/// The candidate met is moved to the front, where the next pixel of the scan will look first.
void offerCandidate(const DepthPixel& offered, int radius, std::vector<DepthPixel>& candidates)
{
    if (offered.depth == 0)
        return;
    const auto rival = std::find_if(candidates.begin(), candidates.end(), [&](const DepthPixel& c) {
        return c.isWithin(radius, offered);
    });
    // An equal depth also replaces the rival, so a candidate can move along a flat surface. A
    // pixel farther away than its rival is dropped.
    if (rival == candidates.end()) {
        candidates.push_back(offered);
    } else if (offered.depth <= rival->depth) {
        *rival = offered;
        std::rotate(candidates.begin(), rival, rival + 1);
    }
}

} // namespace

void addAlongLine(cv::Mat& image, cv::Point from, cv::Point to, const cv::Scalar& value,
                  int connectivity)
{
    assert(image.type() == CV_8UC1 || image.type() == CV_8UC3);
    cv::LineIterator line(image, from, to,
                          connectivity == 0   ? 8
                          : connectivity == 1 ? 4
                                              : connectivity);
    for (int i = 0; i < line.count; ++i, ++line) {
        for (int channel = 0; channel < image.channels(); ++channel) {
            uint8_t& element = (*line)[channel];
            // The sum goes through int because converting an out-of-range double straight to
            // uint8_t is undefined; 250 + 10 becomes 4.
            element = static_cast<uint8_t>(static_cast<int>(element + value[channel]));
        }
    }
}

void addToRect(cv::Mat_<uint8_t>& image, const cv::Rect& rect, int value)
{
    // A rectangle at x 5 with a width of 10 covers columns 5 to 15, as far as the image reaches.
    const cv::Rect inside = (rect + cv::Size(1, 1)) & cv::Rect({}, image.size());
    for (int row = inside.y; row < inside.br().y; ++row) {
        for (int column = inside.x; column < inside.br().x; ++column)
            image(row, column) = static_cast<uint8_t>(image(row, column) + value);
    }
}

bool followLine(const cv::Mat_<short>& depth, cv::Point start, cv::Point& end, int maxStep)
{
    cv::LineIterator line(depth, start, end);
    for (int i = 0; i < line.count; ++i, ++line) {
        // From the second round on, end holds the pixel before this one; in the first it is still
        // the target, so nothing is compared.
        const bool isStep = i > 0 && std::abs(depth(line.pos()) - depth(end)) > maxStep;
        end = line.pos();
        if (isStep)
            return false;
    }
    return true;
}

int labelRegions(cv::Mat_<float>& image)
{
    int count = 0;
    for (cv::Point pixel; pixel.y < image.rows; ++pixel.y) {
        for (pixel.x = 0; pixel.x < image.cols; ++pixel.x) {
            if (image(pixel) == 1)
                cv::floodFill(image, pixel, FIRST_REGION + count++);
        }
    }
    return count;
}

void collectRegions(cv::Mat_<float>& image, std::vector<std::vector<cv::Point>>& regions)
{
    regions.clear();
    for (cv::Point pixel; pixel.y < image.rows; ++pixel.y) {
        for (pixel.x = 0; pixel.x < image.cols; ++pixel.x) {
            const float value = image(pixel);
            const auto nextNumber = static_cast<float>(FIRST_REGION + regions.size());
            if (value != 0 && value <= 1) {
                cv::floodFill(image, pixel, nextNumber);
                // The seed is its region's first pixel in scan order, so the others are met later,
                // already numbered, and are added by the branch below. Number 4 belongs to
                // regions[2].
                regions.push_back({pixel});
            } else if (value >= FIRST_REGION && value < nextNumber) {
                regions[static_cast<size_t>(value) - FIRST_REGION].push_back(pixel);
            }
        }
    }
}

std::vector<cv::Point> findNearestPoints(const cv::Mat_<short>& depth, int radius)
{
    const int total = depth.rows * depth.cols;
    std::vector<DepthPixel> candidates;
    // A candidate can only slide along with the scan, so the image is scanned both ways.
    for (int step = 0; step < 2 * total; ++step) {
        // With 6 pixels, steps 0 to 5 visit positions 0 to 5, and steps 6 to 11 go from 5 back to
        // 0.
        const int position = step < total ? step : 2 * total - 1 - step;
        const cv::Point pixel(position % depth.cols, position / depth.cols);
        offerCandidate({pixel, depth(pixel)}, radius, candidates);
    }

    std::vector<cv::Point> points;
    for (const DepthPixel& candidate : candidates) {
        // Candidates can drift within reach of each other, so those with a nearer neighbour are
        // left out. Equal depths do not beat each other.
        const auto beats = [&](const DepthPixel& other) {
            return other.depth < candidate.depth && other.isWithin(radius, candidate);
        };
        if (std::none_of(candidates.begin(), candidates.end(), beats))
            points.push_back(candidate.pixel);
    }
    return points;
}

} // namespace qel::segmentation
