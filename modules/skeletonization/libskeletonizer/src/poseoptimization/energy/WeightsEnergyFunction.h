#pragma once

#include "poseoptimization/energy/EnergyTerm.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The weights term: one minus the mean Gaussian weight of the votes around their joints, and so
/// near 0 when every joint sits on its votes. The Gaussian narrows with each E step, from one that
/// reaches across the body to one that ignores all but the nearest votes.
class WeightsEnergyFunction final : public EnergyTerm {
public:
    using EnergyTerm::EnergyTerm;

    void update(Skeleton& skeleton, const FrameData& frameData) override;
    void getValue(const double* x, unsigned n, double* value) override;
    void getGradient(const double* x, unsigned n, double* gradient) override;
    void getOptimalParameter(const double*, int, double*) override {}
    /// Of the mean weight of all the votes for the joint at which `bone` starts.
    Eigen::Vector3d get_dQ_dX(int bone) override;
    double getCurrentValue() override;

private:
    struct MeanWeight {
        double value = 1; ///< A joint without votes has nothing to gain.
        Eigen::Vector3d slope = Eigen::Vector3d::Zero();
    };

    double evaluate(double* gradient) const override;
    MeanWeight meanWeight(const Bone& joint, size_t maxVotes) const;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
