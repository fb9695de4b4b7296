#pragma once

#include "skeletonizer/Skeleton.h"

#include <vector>

namespace qel::skeletonization::skeletonizer {

/// Turns measured joints into reported ones. One object serves all users, so whatever it remembers
/// is kept by the record's `userId`.
class AbstractSkeletonFilter {
public:
    virtual ~AbstractSkeletonFilter() = default;

    /// Writes the record's `positions` from this frame's measurements, one for each `Joint`.
    virtual void filter(Skeleton& skeleton, const Joints& measured) = 0;

    /// What the filter would make of candidate points for one of the user's limb chains (0 is arm
    /// A, 1 arm B). A filter without a model of the limbs leaves them as they are.
    virtual std::vector<cv::Point3f> filterPoints(const Skeleton& /*skeleton*/, unsigned /*chain*/,
                                                  const std::vector<cv::Point3f>& points)
    {
        return points;
    }

    /// Forgets one user, or all of them if `userId` is negative.
    virtual void reset(int userId) = 0;
};

} // namespace qel::skeletonization::skeletonizer
