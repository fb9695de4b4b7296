#pragma once

#include "poseoptimization/FrameworkSettings.h"
#include "poseoptimization/optimizer/AbstractOptimizer.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// One run of NLopt's bounded truncated-Newton method over the active parameters, from where the
/// last run left them.
class MStepNLoptOptimizer final : public AbstractOptimizer {
public:
    explicit MStepNLoptOptimizer(const SolverParameters& parameters) : _solverParameters(parameters)
    {}

    void optimize(const FrameData& frameData, Skeleton& skeleton,
                  SkeletonParameterization& parameterization,
                  AbstractEnergyFunction& energy) override;

private:
    void chooseStart(Skeleton& skeleton, SkeletonParameterization& parameterization);
    void solve(const SkeletonParameterization& parameterization, AbstractEnergyFunction& energy);

    SolverParameters _solverParameters;
    ParameterArray _x{};
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
