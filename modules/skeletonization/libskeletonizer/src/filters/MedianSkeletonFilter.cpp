/*
 * Replaces each joint by the per-axis median of its recent history, kept per user. Until a history
 * holds `_historySize` points, the measurement passes through unchanged.
 */
#include "filters/MedianSkeletonFilter.h"

#include <algorithm>

namespace qel::skeletonization::skeletonizer {

void MedianSkeletonFilter::filter(Skeleton& skeleton, const Joints& measured)
{
    std::copy(measured.begin(), measured.end(), skeleton.positions.begin());
    // A window of one has nothing to smooth, and the `pop_front` below would leave no front to
    // overwrite.
    if (_historySize == 1)
        return;

    std::vector<History>& histories = _histories[skeleton.userId];
    histories.resize(std::max(histories.size(), measured.size()));
    for (size_t joint = 0; joint < measured.size(); ++joint) {
        History& history = histories[joint];
        history.push_back(measured[joint]);
        if (history.size() < _historySize)
            continue;
        skeleton.positions[joint] = computeMedian(history);
        history.pop_front();
        // The output takes the place of the oldest point left: with a size of 3, {a, b, c} becomes
        // {median, c}.
        history.front() = skeleton.positions[joint];
    }
}

cv::Point3f MedianSkeletonFilter::computeMedian(const History& history)
{
    const auto medianOf = [&](float cv::Point3f::*axis) {
        _values.clear();
        for (const cv::Point3f& point : history)
            _values.push_back(point.*axis);
        const auto middle = _values.begin() + _values.size() / 2;
        std::nth_element(_values.begin(), middle, _values.end());
        return *middle;
    };
    return {medianOf(&cv::Point3f::x), medianOf(&cv::Point3f::y), medianOf(&cv::Point3f::z)};
}

} // namespace qel::skeletonization::skeletonizer
