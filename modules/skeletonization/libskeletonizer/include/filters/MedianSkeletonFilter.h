#pragma once

#include "filters/AbstractSkeletonFilter.h"
#include "filters/PerUser.h"

#include <deque>

namespace qel::skeletonization::skeletonizer {

/// A recursive median on every coordinate: the window holds the previous output and the latest
/// measurements, those without depth included. Measurements pass through until it has filled.
class MedianSkeletonFilter : public AbstractSkeletonFilter {
public:
    /// A window of 1 frame or less filters nothing; an even one takes the upper middle value.
    explicit MedianSkeletonFilter(int historySize) : _historySize(std::max(historySize, 1)) {}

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
