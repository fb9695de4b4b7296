#pragma once

#include "poseoptimization/energy/AbstractEnergyFunction.h"
#include "poseoptimization/parameterization/SkeletonParameterization.h"

#include <initializer_list>
#include <iostream>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// What the terms have in common. Each is a function of points on the model; it states its slope at
/// those points, and the chain rule to the parameters is done here.
class EnergyTerm : public AbstractEnergyFunction {
public:
    EnergyTerm(std::shared_ptr<FrameData> frameData, std::shared_ptr<Skeleton> skeleton,
               std::shared_ptr<SkeletonParameterization> parameterization);

    void getValueAndGradient(const double* x, unsigned n, double* value, double* gradient) final;
    void getOptimalParameter(const double*, int, double* result) override { *result = 0; }
    double getCurrentValue() override { return evaluate(nullptr); }

protected:
    /// The value at the model's present pose. Adds its gradient to `gradient`, unless that is null.
    virtual double evaluate(double* gradient) const = 0;

    /// For a value that changes by `slope` per millimetre that the joint at the end of `bone`
    /// moves.
    void addJointSlope(const Bone& bone, const Eigen::Vector3d& slope, double* gradient) const;
    /// The same for any point that moves rigidly with `bone`. The derivative of a length scale
    /// holds only for points beyond the bone that it scales; `skipsScales` leaves length scales
    /// out.
    void addPointSlope(const Bone& bone, const Eigen::Vector3d& point, const Eigen::Vector3d& slope,
                       double* gradient, bool skipsScales = false) const;

    /// Keeps bones still in the coming M step.
    void lockBones(std::initializer_list<BoneId> bones);

    [[noreturn]] static void exitNotImplemented(const char* message,
                                                std::ostream& stream = std::clog);

    std::shared_ptr<Skeleton> _skeleton;
    std::shared_ptr<SkeletonParameterization> _parameterization;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
