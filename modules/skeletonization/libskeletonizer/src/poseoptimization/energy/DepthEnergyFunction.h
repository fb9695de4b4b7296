#pragma once

#include "poseoptimization/energy/EnergyTerm.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The depth term, which pulls an arm that floats in free space back to the measured surface.
/// While it is active, nothing but the upper arms and forearms moves.
class DepthEnergyFunction final : public EnergyTerm {
public:
    using EnergyTerm::EnergyTerm;

    void update(Skeleton& skeleton, const FrameData& frameData) override;
    void getValue(const double* x, unsigned n, double* value) override;

    // Not implemented.
    void getGradient(const double* x, unsigned n, double* gradient) override;
    void getOptimalParameter(const double* x, int index, double* result) override;
    Eigen::Vector3d get_dQ_dX(int bone) override;
    double getCurrentValue() override;
    void calculateFunctionValueAndPreGradient();

private:
    /// A point on a bone, and where the last E step found that it should be.
    struct Sample {
        const Bone* bone;
        double along; ///< From 0 at the bone's start to 1 at its end.
        float weight;
        Eigen::Vector3d target;

        Eigen::Vector3d position() const;
    };

    double evaluate(double* gradient) const override;
    void sampleBone(const Bone& bone);

    std::vector<Sample> _samples;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
