/*
 * Rewards joints for lying amid their votes: the energy is 1 minus the mean weight of the votes,
 * averaged over the inner bones. Each update() narrows the Gaussian that gives the weights, so
 * that distant votes attract at first and near ones decide later. evaluate() uses the variance
 * stored in the joints, and meanWeight() supplies both the weight and its slope.
 */
#include "poseoptimization/energy/WeightsEnergyFunction.h"

#include "poseoptimization/FastMath.h"
#include "poseoptimization/Points.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel::skeletonization::skeletonizer::poseoptimization {

void WeightsEnergyFunction::update(Skeleton& skeleton, const FrameData&)
{
    constexpr double NARROWING_MM = 200;
    constexpr double NARROWEST_MM = 150;

    for (const Bone* bone : skeleton.getInnerBones()) {
        Bone& joint = bone->getTip();
        // The narrowing applies to the standard deviation, not to the variance. From 500 mm it
        // goes to 300, then to the lower limit of 150, where it stays.
        const double deviation = std::sqrt(joint.getWeightsVariance()) - NARROWING_MM;
        joint.setWeightsVariance(std::max(deviation * deviation, NARROWEST_MM * NARROWEST_MM));
    }
}

double WeightsEnergyFunction::evaluate(double* gradient) const
{
    constexpr size_t MAX_VOTES = 100;

    const double share = 1.0 / _skeleton->getInnerBones().size();
    double value = 1;
    for (const Bone* bone : _skeleton->getInnerBones()) {
        const MeanWeight weight = meanWeight(bone->getTip(), MAX_VOTES);
        value -= share * weight.value;
        // The weight is subtracted from the energy, so its slope changes sign: the weight rises
        // towards the votes and the energy falls.
        if (gradient)
            addJointSlope(*bone, -share * weight.slope, gradient);
    }
    return value;
}

/// A vote weighs (g + FLOOR) / (1 + FLOOR), with g the Gaussian. The slope is that of the true
/// exponential, and so a few per cent off that of its piecewise linear stand-in.
WeightsEnergyFunction::MeanWeight WeightsEnergyFunction::meanWeight(const Bone& joint,
                                                                    size_t maxVotes) const
{
    constexpr double FLOOR = 0.01831563888873418; // e^-4

    const VoteCloud& votes = _frameData->jointClouds->ofBone(joint.getId());
    // The first votes of the cloud are used, so their order matters once there are more than
    // `maxVotes`. The early return keeps the divisions by `count` below from dividing by 0.
    const size_t count = std::min(votes.size(), maxVotes);
    if (count == 0)
        return {};

    const Eigen::Vector3d position = joint.getPosition();
    const double precision = 1 / joint.getWeightsVariance();
    double gaussianSum = 0;
    Eigen::Vector3d pull = Eigen::Vector3d::Zero();
    for (size_t index = 0; index < count; ++index) {
        const Eigen::Vector3d toVote = toVector(votes[index].point) - position;
        const double gaussian =
            fastExp(static_cast<float>(toVote.squaredNorm() * precision * -0.5));
        gaussianSum += gaussian;
        pull += gaussian * toVote;
    }
    // A vote at one standard deviation has a Gaussian of about 0.61 and weighs (0.61 + 0.018) /
    // 1.018, also about 0.61; a vote far away still weighs about 0.018. The floor is constant and
    // so enters the slope through the scale alone.
    return {(gaussianSum / count + FLOOR) / (1 + FLOOR), precision / count / (1 + FLOOR) * pull};
}

Eigen::Vector3d WeightsEnergyFunction::get_dQ_dX(int bone)
{
    // Takes in the whole cloud, not just the first 100 votes. This is the slope of the weight
    // itself, pointing towards the votes, without the sign and share that evaluate() applies.
    return meanWeight(*_skeleton->getBone(bone), std::numeric_limits<size_t>::max()).slope;
}

void WeightsEnergyFunction::getValue(const double*, unsigned, double*)
{
    exitNotImplemented("Weights::getValue not implemented");
}

void WeightsEnergyFunction::getGradient(const double*, unsigned, double*)
{
    exitNotImplemented("Weights::getGradient not implemented");
}

double WeightsEnergyFunction::getCurrentValue()
{
    // No return is needed, as the call never comes back. This replaces the base class's version,
    // which would evaluate the term.
    exitNotImplemented("WeightsEnergyFunction::getCurrentValue() is not implemented");
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
