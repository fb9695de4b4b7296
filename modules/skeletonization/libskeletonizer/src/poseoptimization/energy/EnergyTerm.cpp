/*
 * Gives energy terms their shared path from a pose to a value and a gradient.
 * getValueAndGradient() applies the parameters and has the subclass's evaluate() add up its value;
 * evaluate() in turn hands slopes in space to addJointSlope() or addPointSlope(), which turn them
 * into slopes by parameter.
 */
#include "poseoptimization/energy/EnergyTerm.h"

#include <algorithm>
#include <cstdlib>

namespace qel::skeletonization::skeletonizer::poseoptimization {

EnergyTerm::EnergyTerm(std::shared_ptr<FrameData> frameData, std::shared_ptr<Skeleton> skeleton,
                       std::shared_ptr<SkeletonParameterization> parameterization)
    : AbstractEnergyFunction(std::move(frameData)),
      _skeleton(std::move(skeleton)),
      _parameterization(std::move(parameterization))
{}

void EnergyTerm::getValueAndGradient(const double* x, unsigned n, double* value, double* gradient)
{
    // The pose has to be in place before evaluate(), which gets no parameters passed. The gradient
    // is zeroed here because the slope helpers only add to it.
    const SkeletonParameterization::AppliedPose pose(*_parameterization, x, n);
    if (gradient)
        std::fill_n(gradient, n, 0.0);
    *value = evaluate(gradient);
}

void EnergyTerm::addJointSlope(const Bone& bone, const Eigen::Vector3d& slope,
                               double* gradient) const
{
    // A column tells how the joint moves per unit of one parameter. If that is (0, 5, 0) and the
    // slope is (1, 2, 0), the parameter's gradient grows by 10. Parameters outside the bone's
    // active ranges are left alone.
    const JointJacobian& jacobian = _parameterization->getJointJacobians()[bone.getTip().getId()];
    for (const IndexRange range : _parameterization->getActiveRanges(bone.getId())) {
        for (int index = range.first; index < range.end; ++index)
            gradient[index] += jacobian.col(index).dot(slope);
    }
}

void EnergyTerm::addPointSlope(const Bone& bone, const Eigen::Vector3d& point,
                               const Eigen::Vector3d& slope, double* gradient,
                               bool skipsScales) const
{
    const auto& derivatives = _parameterization->getDerivatives();
    const auto& types = _parameterization->getActiveTypes(bone.getId());
    const auto& ranges = _parameterization->getActiveRanges(bone.getId());
    for (size_t level = 0; level < ranges.size(); ++level) {
        for (int index = ranges[level].first; index < ranges[level].end; ++index) {
            // Types are stored per level and counted from the start of its range, whereas `index`
            // runs over the whole parameter vector.
            const ParameterType type = types[level].types[index - ranges[level].first];
            if (!(skipsScales && type == LENGTH_SCALE))
                gradient[index] += (derivatives[index] * point.homogeneous()).dot(slope);
        }
    }
}

void EnergyTerm::lockBones(std::initializer_list<BoneId> bones)
{
    for (const BoneId bone : bones)
        _parameterization->lockBone(bone);
}

void EnergyTerm::exitNotImplemented(const char* message, std::ostream& stream)
{
    // The flush comes before the exit so that the message is out when the process ends.
    stream << message << std::endl;
    std::exit(1);
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
