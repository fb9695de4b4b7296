/*
 * Finds the single heaviest piece of a point cloud by cutting it at the sparse gaps of its weight
 * histogram, along x, y and z in turn. `find` keeps a stack of segments; `refine` cuts one and
 * pushes its pieces back. A segment that stays whole for four passes in a row has been tried on
 * all three axes, and then competes by weight. The work is done on copies, so the caller's points
 * stay as they are.
 */
#include "clusterization/SequentialClustersFinder.h"

#include "WeightedMean.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <numeric>
#include <stdexcept>

namespace qel::utils::clusterization {
namespace {

using Points = WeightedPoints<cv::Point3f>;

constexpr int BINS = 100;
using Histogram = std::array<double, BINS>;

/// A piece of the cloud that may yet be cut.
struct Segment {
    Points points;
    int pass = 0;
    int passesUncut = 0;
};

Histogram smoothed(const Histogram& histogram, double extent)
{
    constexpr double NARROWEST_WINDOW_MM = 130;
    constexpr double WINDOW_PER_EXTENT = 0.05;

    const double window = std::max(NARROWEST_WINDOW_MM, WINDOW_PER_EXTENT * extent);
    // The window is at least 130 mm: over an extent of 1000 mm it covers 13 bins, so `half` is 6.
    // The cap at 99 keeps the cast in range when the extent is tiny.
    const int half = static_cast<int>(std::min(window / extent * BINS, BINS - 1.0)) / 2;
    Histogram sums;
    for (int bin = 0; bin < BINS; ++bin) {
        sums[bin] = std::accumulate(histogram.begin() + std::max(bin - half, 0),
                                    histogram.begin() + std::min(bin + half + 1, BINS), 0.0);
    }
    return sums;
}

/// The first bin of every hill but the first: each valley that is less than half as high as the
/// peaks on both its sides.
std::vector<int> findValleys(const Histogram& heights)
{
    std::vector<int> valleys;
    int peak = 0, valley = 0;
    for (int bin = 1; bin < BINS; ++bin) {
        // Heights 10, 4, 9 give a cut at bin 1, as 8 is below 9; heights 10, 5, 9 give none. After
        // a cut the search starts afresh from the current bin.
        if (2 * heights[valley] < std::min(heights[peak], heights[bin])) {
            valleys.push_back(valley);
            peak = valley = bin;
        } else if (heights[bin] > heights[peak]) {
            peak = valley = bin;
        } else if (heights[bin] < heights[valley]) {
            valley = bin;
        }
    }
    return valleys;
}

// Needs at least one point, as both extremes are dereferenced.
std::vector<Points> cutAlong(const Points& points, int axis)
{
    const auto coordinate = [axis](const auto& p) -> double { return cv::Vec3f(p.point)[axis]; };
    const auto [lowest, highest] =
        std::minmax_element(points.begin(), points.end(),
                            [&](auto& a, auto& b) { return coordinate(a) < coordinate(b); });
    const double low = coordinate(*lowest), extent = coordinate(*highest) - low;
    // Written as a negation so that a NaN extent also leaves the points whole.
    if (!(extent > NEGLIGIBLE))
        return {points};
    const auto binOf = [&](const auto& point) {
        const double position = (coordinate(point) - low) / extent * BINS;
        // The highest point lands at position 100 and is pulled back into bin 99.
        return position > 0 ? static_cast<int>(std::min(position, BINS - 1.0)) : 0;
    };

    Histogram histogram{};
    for (const auto& point : points)
        histogram[binOf(point)] += point.weight;
    const std::vector<int> valleys = findValleys(smoothed(histogram, extent));

    std::vector<Points> pieces(valleys.size() + 1);
    for (const auto& point : points) {
        // Counts the valleys at or below the bin: with valleys 30 and 60, bin 29 goes to piece 0
        // and bin 30 to piece 1.
        const auto nextValley = std::upper_bound(valleys.begin(), valleys.end(), binOf(point));
        pieces[nextValley - valleys.begin()].push_back(point);
    }
    return pieces;
}

/// Makes one pass over `segment` and adds what is left of it to `open`.
void refine(const Segment& segment, std::vector<Segment>& open)
{
    // Only once each axis has had its turn is a light piece known to be a stray.
    constexpr int FIRST_DROPPING_PASS = 3;
    // Beside a heaviest piece of 90, a piece of weight 3 is dropped and one of 4 stays.
    constexpr double STRAY_WEIGHT_RATIO = 30;

    std::vector<Points> pieces = cutAlong(segment.points, segment.pass % 3);
    double heaviest = 0;
    for (const Points& piece : pieces)
        heaviest = std::max(heaviest, WeightedMean(piece).weight);

    for (Points& piece : pieces) {
        // Taken before the move below empties the piece. A whole segment is never a stray;
        // otherwise a weightless one would drop itself, as 0 * 30 <= 0.
        const bool isWhole = piece.size() == segment.points.size();
        const bool isStray = !isWhole && segment.pass >= FIRST_DROPPING_PASS &&
                             WeightedMean(piece).weight * STRAY_WEIGHT_RATIO <= heaviest;
        if (!piece.empty() && !isStray)
            open.push_back(
                {std::move(piece), segment.pass + 1, isWhole ? segment.passesUncut + 1 : 0});
    }
}

void checkWeights(const Points& points)
{
    constexpr const char* MESSAGE =
        "SequentialClustersFinder achtung!!! gravity collapse: weight below zero";
    if (std::any_of(points.begin(), points.end(), [](auto& point) { return point.weight < 0; })) {
        std::cout << MESSAGE << std::endl;
        throw std::runtime_error(MESSAGE);
    }
}

} // namespace

template <typename Point>
std::vector<Cluster> SequentialClustersFinder<Point>::find(WeightedPoints<Point>& points,
                                                           const Point&, int)
{
    constexpr int PASSES_TO_SETTLE = 4;

    checkWeights(points);
    Cluster heaviest;
    std::vector<Segment> open;
    if (!points.empty())
        open.push_back({points});
    while (!open.empty()) {
        // Moved off the stack first, because `refine` pushes onto the same vector and may
        // reallocate it.
        const Segment segment = std::move(open.back());
        open.pop_back();
        if (segment.passesUncut < PASSES_TO_SETTLE)
            refine(segment, open);
        else if (const WeightedMean piece(segment.points); piece.weight > heaviest.weight)
            heaviest = {piece.mean(), static_cast<float>(piece.weight), piece.count};
    }
    return {heaviest};
}

template class SequentialClustersFinder<cv::Point3f>;

} // namespace qel::utils::clusterization
