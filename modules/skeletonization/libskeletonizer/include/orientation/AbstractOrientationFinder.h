#pragma once

#include "skeletonizer/Skeleton.h"

namespace qel::skeletonization::skeletonizer {

/// Derives joint orientations from filtered joint positions.
class AbstractOrientationFinder {
public:
    virtual ~AbstractOrientationFinder() = default;

    /// Writes some of the record's `orientations` from its `positions`.
    virtual void find(Skeleton* skeleton) = 0;

protected:
    /// Does the work on the record of the running `find`.
    virtual void computeOrientations() = 0;
};

} // namespace qel::skeletonization::skeletonizer
