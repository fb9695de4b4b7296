#pragma once

#include "poseoptimization/FrameworkSettings.h"
#include "poseoptimization/optimizer/AbstractOptimizer.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// Expectation-maximisation with a fixed number of iterations. The first fits the whole body, and
/// the later ones only the arms.
class EMOptimizer final : public AbstractOptimizer {
public:
    EMOptimizer(std::shared_ptr<AbstractOptimizer> mStep, const EMParameters& parameters)
        : _mStep(std::move(mStep)), _emParameters(parameters)
    {}

    void optimize(const FrameData& frameData, Skeleton& skeleton,
                  SkeletonParameterization& parameterization,
                  AbstractEnergyFunction& energy) override;
    void reset() override;

    /// Where the current parameters would be by the next call, if they kept their pace. Empty while
    /// there are none.
    std::vector<double> predictParameters(SkeletonParameterization& parameterization);

private:
    std::shared_ptr<AbstractOptimizer> _mStep;
    EMParameters _emParameters;
    std::vector<double> _previousParameters;
    std::vector<double> _previousSteps;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
