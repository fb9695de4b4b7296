#pragma once

#include "poseoptimization/Points.h"

#include <limits>

namespace qel::skeletonization::skeletonizer::poseoptimization {

class AbstractVectorFieldFinder {
public:
    virtual ~AbstractVectorFieldFinder() = default;

    /// How each point of `source` has moved, if `target` shows the same surface later. Empty if
    /// either of them is.
    virtual Points find(const Points& source, const Points& target) const = 0;
};

/// Non-rigid iterative closest points: matches both ways, smooths the matches into a field, and
/// matches again from where that field leads.
class ICPNanoflannVectorFieldFinder final : public AbstractVectorFieldFinder {
public:
    Points find(const Points& source, const Points& target) const override;

private:
    /// A point whose neighbours weigh less than this together does not move.
    float _minWeight = std::numeric_limits<float>::epsilon();
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
