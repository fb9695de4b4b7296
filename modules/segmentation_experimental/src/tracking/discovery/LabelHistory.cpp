/*
 * Measures how the followed segments move by comparing labels and depth with the frame before,
 * pixel by pixel. Each call shifts the current images to the previous ones, labels the followed
 * segments and links their ids to the old ones. Then it updates the shadow holds, the events and
 * the depth runs of each pixel, and adds these up per segment. The order matters: events are
 * translated to the current ids before they are counted, and the known ids are replaced last,
 * since the linking needs those of the frame before.
 */
#include "tracking/discovery/LabelHistory.h"

#include <algorithm>

namespace qel::segmentation_experimental {
namespace {

constexpr size_t MAX_FOLLOWED = 10;
/// A depth must change by more millimetres than this for something to have come or gone.
constexpr int DEPTH_NOISE = 20;

size_t idCountOf(const SegmentList& segments)
{
    int largest = 0;
    for (const SegmentPtr& segment : segments)
        largest = std::max(largest, segment->id);
    return largest + 1;
}

template <typename T>
int lookUp(const std::vector<T>& table, size_t id)
{
    return id < table.size() ? table[id] : 0;
}

uint8_t extended(uint8_t run, bool continues)
{
    return continues ? std::min(run + 1, SegmentStats::FRAMES) : 0;
}

} // namespace

void LabelHistory::updateUserLabels(const SegmentsInfo& info, TrackingInfo& tracking)
{
    cv::swap(_shadow, _prevShadow);
    info.scratchMask.copyTo(_shadow);
    cv::swap(_labels, _prevLabels);
    _labels.create(tracking.depth.size());
    // The swap brought back the buffer of two frames ago, so its old labels have to go.
    _labels = 0;

    sortByPixelCount(tracking.freeSegments);
    labelFollowedSegments(tracking.freeSegments);
    // This also holds in the first frame, when there are no previous labels. `_knownIds` is still
    // empty in the second, so no segment has a past there, and the first stats come in the third.
    if (_labels.size() != _prevLabels.size()) {
        _pixelHistory.assign(_labels.total(), {});
        return;
    }

    if (info.params.mode != UserSegmentatorParams::Mode::TimeOfFlight)
        updateShadowHolds(tracking);
    updatePixels(tracking);
    collectStats(tracking);

    _knownIds.assign(_previousIds.size(), false);
    for (const SegmentPtr& segment : tracking.freeSegments)
        _knownIds[segment->id] = true;
}

void LabelHistory::labelFollowedSegments(const SegmentList& freeSegments)
{
    _previousIds.assign(idCountOf(freeSegments), 0);
    for (size_t rank = 0; rank < std::min(freeSegments.size(), MAX_FOLLOWED); ++rank) {
        DepthSegment& segment = *freeSegments[rank];
        if (!segment.isHumanShaped()) {
            segment.stats = {};
            continue;
        }
        for (const cv::Point pixel : segment.pixels)
            _labels(pixel) = static_cast<uint16_t>(segment.id);
        if (!segment.history.empty() && lookUp(_knownIds, segment.history.front().id))
            _previousIds[segment.id] = segment.history.front().id;
    }

    // The reverse of `_previousIds`: if segment 7 continues 4, then `_previousIds[7]` is 4 and
    // `_currentIds[4]` is 7. When two segments continue the same one, both keep it as their past,
    // but the higher id wins here. Only known ids were stored, so the index fits the table.
    _currentIds.assign(_knownIds.size(), 0);
    for (size_t id = 1; id < _previousIds.size(); ++id) {
        if (_previousIds[id] != 0)
            _currentIds[_previousIds[id]] = static_cast<int>(id);
    }
}

void LabelHistory::updateShadowHolds(const TrackingInfo& tracking)
{
    const uint16_t* depth = tracking.depth[0];
    const uint16_t* prevDepth = tracking.prevDepth[0];
    const uint8_t* shadow = _shadow[0];
    const uint8_t* prevShadow = _prevShadow[0];

    size_t i = 0;
    for (Pixel& pixel : _pixelHistory) {
        // Depth seen in one frame where the other frame had no shadow ends both holds. Otherwise a
        // hold, once set, lasts through the following frames without depth.
        const bool lit = (depth[i] != 0 && !prevShadow[i]) || (prevDepth[i] != 0 && !shadow[i]);
        pixel.shadowHold = !lit && (pixel.shadowHold || shadow[i]);
        pixel.prevShadowHold = !lit && (pixel.prevShadowHold || prevShadow[i]);
        ++i;
    }
}

void LabelHistory::updatePixels(const TrackingInfo& tracking)
{
    const uint16_t* depth = tracking.depth[0];
    const uint16_t* prevDepth = tracking.prevDepth[0];
    const uint16_t* labels = _labels[0];
    const uint16_t* prevLabels = _prevLabels[0];

    size_t i = 0;
    for (Pixel& pixel : _pixelHistory) {
        pixel.stable = false;
        // Ageing comes before updatePixel, so that an event written in this frame is counted at
        // age 1.
        age(pixel.left);
        age(pixel.arrived);
        if (labels[i] != 0 || prevLabels[i] != 0)
            updatePixel(pixel, labels[i], prevLabels[i], depth[i], prevDepth[i]);
        ++i;
    }
}

void LabelHistory::age(Event& event) const
{
    if (event.id == 0)
        return;
    // An event is counted at ages 1, 2 and 3 and cleared in the next frame, so `age - 1` stays a
    // valid index in countPixel. It also ends when its segment was not continued, as the current
    // id is then 0.
    event.id =
        event.age++ < SegmentStats::FRAMES ? static_cast<uint16_t>(currentIdOf(event.id)) : 0;
}

void LabelHistory::updatePixel(Pixel& pixel, int label, int prevLabel, int depth,
                               int prevDepth) const
{
    // A segment without a past has not arrived from anywhere.
    if (label != 0 && previousIdOf(label) == 0)
        return;
    // One of the two labels is not 0 here, so a stable pixel has a followed segment on it, and
    // countPixel can use its label as an index.
    pixel.stable = previousIdOf(label) == prevLabel;
    if (pixel.stable || std::abs(depth - prevDepth) <= DEPTH_NOISE)
        return;

    // At most one of the two holds. A change from 1800 to 3000 means that the segment seen before
    // has left; from 3000 to 1800, that the current one has arrived. Lost or regained depth counts
    // only if no shadow hold explains it.
    const bool receded = prevDepth != 0 && (depth == 0 ? !pixel.prevShadowHold : depth > prevDepth);
    const bool approached = depth != 0 && (prevDepth == 0 ? !pixel.shadowHold : depth < prevDepth);
    if (receded)
        pixel.left = {static_cast<uint16_t>(currentIdOf(prevLabel)), 1};
    if (approached)
        pixel.arrived = {static_cast<uint16_t>(label), 1};
}

void LabelHistory::collectStats(const TrackingInfo& tracking)
{
    const uint16_t* depth = tracking.depth[0];
    const uint16_t* prevDepth = tracking.prevDepth[0];
    const uint16_t* labels = _labels[0];

    _accumulators.assign(_previousIds.size(), {});
    size_t i = 0;
    for (Pixel& pixel : _pixelHistory) {
        if (pixel.stable || pixel.arrived.id != 0 || pixel.left.id != 0)
            countPixel(pixel, labels[i], depth[i] - prevDepth[i]);
        else
            pixel.nearerRun = pixel.fartherRun = 0;
        ++i;
    }

    for (const SegmentPtr& segment : tracking.freeSegments) {
        if (previousIdOf(segment->id) != 0) {
            segment->stats = _accumulators[segment->id];
            segment->stats.summarize(segment->pixelCount);
        }
    }
}

void LabelHistory::countPixel(Pixel& pixel, int label, int change)
{
    if (pixel.arrived.id != 0)
        ++_accumulators[pixel.arrived.id].arrivedByAge[pixel.arrived.age - 1];
    if (pixel.left.id != 0)
        ++_accumulators[pixel.left.id].leftByAge[pixel.left.age - 1];

    pixel.nearerRun = extended(pixel.nearerRun, change < 0);
    pixel.fartherRun = extended(pixel.fartherRun, change > 0);
    // Without a change both runs are 0, and `run - 1` would be no valid index.
    if (!pixel.stable || change == 0)
        return;

    SegmentStats& stats = _accumulators[label];
    const int run = std::max(pixel.nearerRun, pixel.fartherRun);
    ++(change < 0 ? stats.closerByRun : stats.fartherByRun)[run - 1];
    // A pixel that comes nearer by 15, 12 and then 10 has a run of 3 in the third frame, and adds
    // 1 to `closerByRun[2]` and 10 to `changeByRun[2]`.
    stats.changeByRun[run - 1] += std::abs(change);
}

int LabelHistory::previousIdOf(int id) const
{
    return lookUp(_previousIds, id);
}

int LabelHistory::currentIdOf(int previousId) const
{
    return lookUp(_currentIds, previousId);
}

} // namespace qel::segmentation_experimental
