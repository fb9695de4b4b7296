#pragma once

#include "poseoptimization/energy/EnergyTerm.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The depth-consistency term, which spreads the model over the user: each point of the user costs
/// its squared distance from the nearest bone's cylinder.
class DepthConsistencyEnergyFunction final : public EnergyTerm {
public:
    using EnergyTerm::EnergyTerm;

    /// Refills the frame's `userPoints`.
    void setFrameData(const std::shared_ptr<FrameData>& frameData) override;
    void update(Skeleton& skeleton, const FrameData& frameData) override;
    void getValue(const double* x, unsigned n, double* value) override;
    void getGradient(const double* x, unsigned n, double* gradient) override;

private:
    double evaluate(double* gradient) const override;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
