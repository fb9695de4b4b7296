#include "tracking/discovery/MotionSelection.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

/// The smallest share of pixels that arrived or left in any of the last frames.
float weakestShare(const SegmentStats& stats)
{
    return std::min(*std::min_element(stats.arrivedShare.begin(), stats.arrivedShare.end()),
                    *std::min_element(stats.leftShare.begin(), stats.leftShare.end()));
}

/// A body that moves gains on one side what it loses on the other; a flickering edge does not.
bool isBalanced(const SegmentStats& stats)
{
    constexpr double MIN_SHARE = 0.01;
    constexpr double MAX_IMBALANCE_PER_FRAME = 0.035;
    constexpr double MAX_IMBALANCE = 0.05;

    for (int k = 0; k < SegmentStats::FRAMES; ++k) {
        if (std::abs(stats.arrivedShare[k] - stats.leftShare[k]) > MAX_IMBALANCE_PER_FRAME)
            return false;
    }
    return weakestShare(stats) >= MIN_SHARE &&
           std::abs(stats.arrivedFraction - stats.leftFraction) < MAX_IMBALANCE;
}

bool movesSideways(DepthSegment& segment)
{
    constexpr double STRONG_SHARE = 0.3;
    constexpr double STEADY_FRACTION = 0.45;
    constexpr int STEADY_FRAMES = 3;

    const SegmentStats& stats = segment.stats;
    const bool strong = weakestShare(stats) >= STRONG_SHARE;
    const bool steady =
        isBalanced(stats) && std::min(stats.arrivedFraction, stats.leftFraction) > STEADY_FRACTION;
    segment.candidateFrames = strong || steady ? segment.candidateFrames + 1 : 0;
    return strong || segment.candidateFrames >= STEADY_FRAMES;
}

bool movesInDepth(DepthSegment& segment, bool timeOfFlight)
{
    // Millimetres per frame.
    constexpr float FAST = 20;
    constexpr float SLOW = 3;
    constexpr float SLOW_TIME_OF_FLIGHT = 6;
    constexpr int SLOW_FRAMES = 5;

    // Noise seldom takes a pixel the same way for the longest run.
    const float speed = segment.stats.changeShare.back();
    const bool moves = speed > (timeOfFlight ? SLOW_TIME_OF_FLIGHT : SLOW);
    segment.moveFrames = moves ? segment.moveFrames + 1 : 0;
    return speed > FAST || segment.moveFrames >= SLOW_FRAMES;
}

} // namespace

SegmentList selectUsers(const SegmentsInfo& info, const TrackingInfo& tracking)
{
    SegmentList selected;
    for (const SegmentPtr& segment : tracking.freeSegments) {
        if (segment->history.empty() || !segment->isHumanShaped())
            segment->candidateFrames = segment->moveFrames = 0;
        else if (movesSideways(*segment) || movesInDepth(*segment, info.params.tofHacks))
            selected.push_back(segment);
    }
    return selected;
}

} // namespace qel::segmentation_experimental
