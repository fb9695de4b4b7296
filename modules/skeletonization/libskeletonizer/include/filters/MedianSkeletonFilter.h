#pragma once

#include "filters/AbstractSkeletonFilter.h"
#include "filters/PerUser.h"

#include <cassert>
#include <deque>

namespace qel::skeletonization::skeletonizer {

/// A recursive median on every coordinate: the window holds the previous output and the latest
/// measurements, those without depth included. Measurements pass through until it has filled.
class MedianSkeletonFilter : public AbstractSkeletonFilter {
public:
    /// The longest window, in frames: about half a minute at 30 fps. A longer one would keep every
    /// measurement of a user who stays for hours.
    static constexpr int MAX_HISTORY_SIZE = 1000;

    /// A window of 1 frame or less filters nothing; an even one takes the upper middle value.
    /// Readers refuse a window above `MAX_HISTORY_SIZE`.
    explicit MedianSkeletonFilter(int historySize) : _historySize(std::max(historySize, 1))
    {
        assert(historySize <= MAX_HISTORY_SIZE);
    }

    void filter(Skeleton& skeleton, const Joints& measured) override;
    void reset(int userId) override { forget(_histories, userId); }

private:
    using History = std::deque<cv::Point3f>;

    cv::Point3f computeMedian(const History& history);

    size_t _historySize;
    PerUser<std::vector<History>> _histories;
    std::vector<float> _values; ///< Scratch space of `computeMedian`.
};

} // namespace qel::skeletonization::skeletonizer
