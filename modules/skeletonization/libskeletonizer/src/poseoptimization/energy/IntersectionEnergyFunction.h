#pragma once

#include "poseoptimization/energy/EnergyTerm.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The intersection term, which keeps limbs out of each other: two bones that share no joint cost
/// the square of the depth to which their cores overlap.
class IntersectionEnergyFunction final : public EnergyTerm {
public:
    using EnergyTerm::EnergyTerm;

    void update(Skeleton&, const FrameData&) override {}
    void getValue(const double* x, unsigned n, double* value) override;
    void getGradient(const double* x, unsigned n, double* gradient) override;

private:
    double evaluate(double* gradient) const override;
    double overlapCost(const Bone& first, const Bone& second, double* gradient) const;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
