#pragma once

#include "filters/AbstractSkeletonFilter.h"

#include <algorithm>

namespace qel::skeletonization::skeletonizer {

/// Reports the joints as they were measured.
class DummySkeletonFilter : public AbstractSkeletonFilter {
public:
    void filter(Skeleton& skeleton, const Joints& measured) override
    {
        std::copy(measured.begin(), measured.end(), skeleton.positions.begin());
    }

    void reset(int /*userId*/) override {}
};

} // namespace qel::skeletonization::skeletonizer
