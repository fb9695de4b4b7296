#pragma once

#include "filters/AbstractSkeletonFilter.h"

#include <memory>

namespace qel::skeletonization::skeletonizer {

/// A chain of filters, each of which takes the output of the one before it as its measurement.
class CombinationSkeletonFilter : public AbstractSkeletonFilter {
public:
    using Filters = std::vector<std::unique_ptr<AbstractSkeletonFilter>>;

    explicit CombinationSkeletonFilter(Filters filters) : _filters(std::move(filters)) {}

    void filter(Skeleton& skeleton, const Joints& measured) override;
    std::vector<cv::Point3f> filterPoints(const Skeleton& skeleton, unsigned chain,
                                          const std::vector<cv::Point3f>& points) override;
    void reset(int userId) override;

private:
    Filters _filters;
};

} // namespace qel::skeletonization::skeletonizer
