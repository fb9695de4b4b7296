#pragma once

#include "poseoptimization/FrameData.h"
#include "poseoptimization/model/Skeleton.h"

#include <memory>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// What a fit minimises. `x` is the parameterisation's active vector, `n` its length, and a
/// gradient has room for `n` entries.
///
/// A fit needs only the first three operations. A term that lacks one of the others says so and
/// ends the process: calling it is a mistake in the program, which no input can bring about.
class AbstractEnergyFunction {
public:
    explicit AbstractEnergyFunction(std::shared_ptr<FrameData> frameData)
        : _frameData(std::move(frameData))
    {}
    virtual ~AbstractEnergyFunction() = default;

    /// Once per frame, before anything else.
    virtual void setFrameData(const std::shared_ptr<FrameData>& frameData)
    {
        _frameData = frameData;
    }
    /// The E step: from the present pose, fixes what the next M step will take as given.
    virtual void update(Skeleton& skeleton, const FrameData& frameData) = 0;
    /// Poses the model at `x`. `gradient` may be null.
    virtual void getValueAndGradient(const double* x, unsigned n, double* value,
                                     double* gradient) = 0;

    virtual void getValue(const double* x, unsigned n, double* value) = 0;
    virtual void getGradient(const double* x, unsigned n, double* gradient) = 0;
    /// The best value, in closed form, for the term's own constant number `index`.
    virtual void getOptimalParameter(const double* /*x*/, int /*index*/, double* /*result*/) {}
    /// The derivative by the position of one bone; zero from a term that does not offer it.
    virtual Eigen::Vector3d get_dQ_dX(int /*bone*/) { return Eigen::Vector3d::Zero(); }
    /// At the model's present pose.
    virtual double getCurrentValue() = 0;

protected:
    std::shared_ptr<FrameData> _frameData;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
