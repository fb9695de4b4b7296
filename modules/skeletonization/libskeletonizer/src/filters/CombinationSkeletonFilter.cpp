#include "filters/CombinationSkeletonFilter.h"

namespace qel::skeletonization::skeletonizer {

void CombinationSkeletonFilter::filter(Skeleton& skeleton, const Joints& measured)
{
    // A copy: a filter may read its measurements after it has begun to write the positions.
    Joints current = measured;
    for (const auto& step : _filters) {
        step->filter(skeleton, current);
        current = skeleton.positions;
    }
}

std::vector<cv::Point3f>
CombinationSkeletonFilter::filterPoints(const Skeleton& skeleton, unsigned chain,
                                        const std::vector<cv::Point3f>& points)
{
    std::vector<cv::Point3f> result = points;
    for (const auto& step : _filters)
        result = step->filterPoints(skeleton, chain, result);
    return result;
}

void CombinationSkeletonFilter::reset(int userId)
{
    for (const auto& step : _filters)
        step->reset(userId);
}

} // namespace qel::skeletonization::skeletonizer
