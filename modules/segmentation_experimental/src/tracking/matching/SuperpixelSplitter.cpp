/*
 * Shares one segment out among users, superpixel by superpixel, and writes the result into the
 * label map. `split` marks background, gives the other superpixels a user, builds a graph of
 * bordering superpixels and from it a sparser one of nearest neighbours, whose connected groups
 * then outvote single strays. The steps hand their results on through member arrays indexed by
 * superpixel index, so they must run in this order.
 */
#include "tracking/matching/SuperpixelSplitter.h"

#include "Fatal.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace qel::segmentation_experimental {
namespace {

// Empties the inner lists instead of replacing them, so that their storage serves the next call.
void clearGraph(std::vector<std::vector<int>>& graph, size_t nodeCount)
{
    graph.resize(nodeCount);
    for (std::vector<int>& links : graph)
        links.clear();
}

// Both directions are added together, so looking in one list is enough to spot a duplicate.
void link(std::vector<std::vector<int>>& graph, int a, int b)
{
    if (a == b || std::find(graph[a].begin(), graph[a].end(), b) != graph[a].end())
        return;
    graph[a].push_back(b);
    graph[b].push_back(a);
}

/// The nearest of the candidates, unless a second one is about as near.
std::optional<int> clearlyNearestUser(const SuperpixelRecord& superpixel,
                                      const std::vector<int>& candidates)
{
    // All squared.
    constexpr float OUT_OF_CONTENTION = 100 * 100;
    constexpr float VERY_NEAR = 50 * 50;
    constexpr double CLEAR_RATIO = 1.5 * 1.5;

    int nearestUser = 0;
    // With one candidate, `second` stays at FLT_MAX and that user wins at any distance. With no
    // candidate but 0, the result is user 0, not nullopt.
    float nearest = FLT_MAX;
    float second = FLT_MAX;
    for (const int userId : candidates) {
        if (userId == 0)
            continue;
        const float distance = superpixel.userDistance[userId];
        // The larger of the old nearest and the new distance is the loser of the two, so this must
        // run before `nearest` changes. Distances 3000 and then 900 leave `second` at 3000 and
        // `nearest` at 900.
        second = std::min(second, std::max(nearest, distance));
        if (distance < nearest) {
            nearest = distance;
            nearestUser = userId;
        }
    }
    // Distances of 40 and 70 are 1600 and 4900 squared: 1600 < 2500 and 4900 > 2.25 * 1600 = 3600,
    // so the first user is clear. With 40 and 55 it is not, as 3025 < 3600.
    const bool clear =
        second > OUT_OF_CONTENTION || (nearest < VERY_NEAR && second > CLEAR_RATIO * nearest);
    return clear ? std::optional(nearestUser) : std::nullopt;
}

/// Depth counts double, as it does when superpixels are made.
double separation(const SuperpixelRecord& a, const SuperpixelRecord& b)
{
    const cv::Point3f offset = a.center - b.center;
    return cv::norm(cv::Point3f(offset.x, offset.y, 2 * offset.z));
}

} // namespace

bool SuperpixelSplitter::split(const DepthSegment& segment, const SegmentsInfo& info,
                               TrackingInfo& tracking, const std::vector<int>& candidates)
{
    if (info.superpixelLabels.empty())
        exitWithError("SuperpixelSplitter: Empty pixmap");

    // Resets `_assignment` to 0, which the background superpixels skipped below then keep.
    assignBackground(segment, info);
    for (const SuperpixelRecord& superpixel : segment.superpixels) {
        if (_isBackground[superpixel.index])
            continue;
        const std::optional<int> userId = clearlyNearestUser(superpixel, candidates);
        // When the distances leave it open, the label nearest to the superpixel's centre decides;
        // the candidates are not passed on.
        _assignment[superpixel.index] =
            userId ? *userId : tracking.pointIndex.nearestLabel(superpixel.center);
    }

    buildAdjacency(segment, info);
    linkNearestNeighbours(segment, info);
    smooth(segment);
    writeLabels(segment, info, tracking.labels);
    return true;
}

void SuperpixelSplitter::assignBackground(const DepthSegment& segment, const SegmentsInfo& info)
{
    // Of a superpixel with 50 pixels, 20 masked ones leave it in the foreground and 21 make it
    // background.
    constexpr double MAX_MASKED = 0.4;

    std::vector<int> maskedPixels(info.superpixels.size());
    for (const cv::Point pixel : segment.pixels)
        maskedPixels[info.superpixelLabels(pixel)] += info.backgroundMask(pixel) != 0;

    _assignment.assign(info.superpixels.size(), 0);
    _isBackground.assign(info.superpixels.size(), false);
    for (const SuperpixelRecord& superpixel : segment.superpixels)
        _isBackground[superpixel.index] =
            maskedPixels[superpixel.index] > MAX_MASKED * superpixel.pixelCount;
}

void SuperpixelSplitter::buildAdjacency(const DepthSegment& segment, const SegmentsInfo& info)
{
    clearGraph(_adjacency, info.superpixels.size());
    for (const cv::Point pixel : segment.pixels) {
        // Looking left and up is enough to meet each pair of touching pixels once, since `link`
        // works in both directions.
        for (const cv::Point neighbour : {pixel - cv::Point(1, 0), pixel - cv::Point(0, 1)}) {
            if (neighbour.x >= 0 && neighbour.y >= 0 && info.segmentLabels(neighbour) == segment.id)
                link(_adjacency, info.superpixelLabels(pixel), info.superpixelLabels(neighbour));
        }
    }
}

void SuperpixelSplitter::linkNearestNeighbours(const DepthSegment& segment,
                                               const SegmentsInfo& info)
{
    clearGraph(_nearestLinks, info.superpixels.size());
    for (const SuperpixelRecord& superpixel : segment.superpixels) {
        const std::vector<int>& neighbours = _adjacency[superpixel.index];
        // The index breaks ties in distance, so the choice does not depend on the order in which
        // neighbours were found.
        const auto rank = [&](int index) {
            return std::pair(separation(superpixel, info.superpixels[index]), index);
        };
        const auto nearest = std::min_element(neighbours.begin(), neighbours.end(),
                                              [&](int a, int b) { return rank(a) < rank(b); });
        // A superpixel without neighbours gets no link here and ends up as a group of its own.
        if (nearest != neighbours.end())
            link(_nearestLinks, superpixel.index, *nearest);
    }
}

void SuperpixelSplitter::smooth(const DepthSegment& segment)
{
    std::vector<uint8_t> visited(_nearestLinks.size());
    std::vector<int> component;
    // Marks an index as soon as it is queued, so that none enters a group twice.
    const auto enter = [&](int index) {
        if (!std::exchange(visited[index], true))
            component.push_back(index);
    };

    for (const SuperpixelRecord& superpixel : segment.superpixels) {
        component.clear();
        enter(superpixel.index);
        // `component` is also the queue of the search and grows inside the loop, hence the index
        // instead of iterators.
        for (size_t next = 0; next < component.size(); ++next) {
            for (const int neighbour : _nearestLinks[component[next]])
                enter(neighbour);
        }
        if (!component.empty())
            outvoteDissenters(component);
    }
}

/// Where three or more agree and all others stand alone, these give in. Background stays
/// background.
void SuperpixelSplitter::outvoteDissenters(const std::vector<int>& component)
{
    constexpr int MIN_MAJORITY = 3;

    PerUser<int> votes{};
    for (const int index : component)
        ++votes[_assignment[index]];
    const auto winner = std::max_element(votes.begin(), votes.end());
    // Zeroing the winner's count lets the next search for the maximum find the runner-up.
    const int majority = std::exchange(*winner, 0);
    // Votes of 2, 2, 2, 5 turn the 5 into 2, but 2, 2, 2, 5, 5 stays as it is. Background votes
    // too: 0, 0, 0, 3 becomes all 0.
    if (majority < MIN_MAJORITY || *std::max_element(votes.begin(), votes.end()) != 1)
        return;

    for (const int index : component) {
        if (_assignment[index] != 0)
            _assignment[index] = static_cast<int>(winner - votes.begin());
    }
}

void SuperpixelSplitter::writeLabels(const DepthSegment& segment, const SegmentsInfo& info,
                                     cv::Mat1w& labels) const
{
    for (const cv::Point pixel : segment.pixels)
        labels(pixel) = static_cast<uint16_t>(_assignment[info.superpixelLabels(pixel)]);
}

} // namespace qel::segmentation_experimental
