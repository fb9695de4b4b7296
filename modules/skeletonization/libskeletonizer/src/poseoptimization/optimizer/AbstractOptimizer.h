#pragma once

#include "poseoptimization/energy/AbstractEnergyFunction.h"
#include "poseoptimization/parameterization/SkeletonParameterization.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

class AbstractOptimizer {
public:
    virtual ~AbstractOptimizer() = default;

    /// Moves `skeleton` towards a minimum of `energy`, and leaves it there.
    virtual void optimize(const FrameData& frameData, Skeleton& skeleton,
                          SkeletonParameterization& parameterization,
                          AbstractEnergyFunction& energy) = 0;
    /// The energy at which the last `optimize` ended; -1 before the first.
    virtual double getValue() const { return _value; }
    /// Forgets the user.
    virtual void reset() {}

protected:
    double _value = -1;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
