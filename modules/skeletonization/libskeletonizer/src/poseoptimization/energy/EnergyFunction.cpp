/*
 * Pulls joints towards their clouds of votes and holds the parameters near their last fitted
 * values, in alternating E and M steps. The E step, update(), weighs the votes at the present pose
 * and stores for each joint its summed moments and its position, along with the start parameters.
 * The M step, evaluate(), works from that stored state and the current pose without looking at a
 * vote, so update() has to come first whenever the frame changes. The density methods build the
 * same kind of sums from other weights.
 */
#include "poseoptimization/energy/EnergyFunction.h"

#include "poseoptimization/FastMath.h"
#include "poseoptimization/Points.h"

#include <algorithm>
#include <cmath>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

/// The odds that a vote right on the joint is an outlier all the same.
double outlierOdds(const Bone& joint)
{
    // The outlier weight over the inlier share, divided by the peak of a 3D Gaussian, (2 pi
    // variance)^-1.5. A wider cloud has a lower peak and so higher odds. The weight must stay
    // below 1, or the division breaks down; a weight of 0.1 gives a factor of 1/9.
    const double weight = joint.getCloudOutlierWeight();
    return weight * std::pow(CV_2PI * joint.getCloudVariance(), 1.5) / (1 - weight);
}

} // namespace

void EnergyFunction::Moments::add(const Eigen::Vector3d& vote, double weight)
{
    weightSum += weight;
    positionSum += weight * vote;
    squaredNormSum += weight * vote.squaredNorm();
}

double EnergyFunction::Moments::cost(const Eigen::Vector3d& joint) const
{
    // This is the weighted sum of |joint - vote|^2 multiplied out, which is why three sums are
    // enough. One vote at (3, 0, 0) with weight 2 and a joint at (1, 0, 0) give 0.5 * (2 - 12 +
    // 18) = 4, the same as 0.5 * 2 * 2^2.
    return 0.5 * (joint.squaredNorm() * weightSum - 2 * joint.dot(positionSum) + squaredNormSum);
}

Eigen::Vector3d EnergyFunction::Moments::slope(const Eigen::Vector3d& joint) const
{
    return weightSum * joint - positionSum;
}

// The base class has already taken over the arguments when the vectors are sized, so the bone
// count must come from `_skeleton` and not from the moved-from parameter. Until the first E step
// the moments are zero and cost nothing.
EnergyFunction::EnergyFunction(std::shared_ptr<FrameData> frameData,
                               std::shared_ptr<Skeleton> skeleton,
                               std::shared_ptr<SkeletonParameterization> parameterization)
    : EnergyTerm(std::move(frameData), std::move(skeleton), std::move(parameterization)),
      _moments(_skeleton->getBoneCount()),
      _positions(_skeleton->getBoneCount(), Eigen::Vector3d::Zero())
{}

const VoteCloud& EnergyFunction::votesFor(const Bone& joint) const
{
    return _frameData->jointClouds->ofBone(joint.getId());
}

// The E step.

void EnergyFunction::update(Skeleton& skeleton, const FrameData&)
{
    _pointDensities.resize(skeleton.getBoneCount());
    // Densities of votes that already had a slot survive the resize, and new slots start at 0. Id
    // 0 gets no slots.
    for (size_t id = 1; id < skeleton.getBoneCount(); ++id)
        _pointDensities[id].resize(votesFor(*skeleton.getBone(id)).size());

    rememberStartParameters();
    for (const Bone* bone : skeleton.getInnerBones())
        weighVotes(bone->getTip());
    // This also drops the locks, so a term that locks bones has to be updated after this one for
    // its locks to last into the M step.
    _parameterization->resetBounds();
}

void EnergyFunction::rememberStartParameters()
{
    // An initialized skeleton has no fit to be held to, so all start values are forgotten.
    // Otherwise the fitted values are merged in: a parameter that is not active keeps the value it
    // had from an earlier step.
    if (_skeleton->isInitialized()) {
        _startParameters.fill(std::nullopt);
    } else if (const double* fitted = _parameterization->getCurrentParameters()) {
        for (int index = 0; index < _parameterization->getActiveParameterCount(); ++index)
            _startParameters[_parameterization->getFullIndex(index)] = fitted[index];
    }
}

void EnergyFunction::weighVotes(Bone& joint)
{
    // The odds grow almost like the squared distance, not like its exponential as they would for a
    // Gaussian, so that a joint which is far from all its votes still feels them.
    constexpr double TAIL_EXPONENT = 0.95;

    const Eigen::Vector3d position = joint.getPosition();
    const double odds = outlierOdds(joint);
    const double perSquaredMm = 1 / (2 * joint.getCloudVariance());

    Moments moments;
    int inlierCount = 0;
    for (const Vote& vote : votesFor(joint)) {
        const Eigen::Vector3d point = toVector(vote.point);
        const double tail = fastPow((point - position).squaredNorm() * perSquaredMm, TAIL_EXPONENT);
        // With a variance of 50, a vote 10 mm away has a scaled distance of 100 / 100 = 1 and a
        // tail of about 1; at odds of 0.1 its probability is 1 / (2 * 0.1 + 1), about 0.83. A vote
        // right on the joint still gets just 1 / (odds + 1).
        const double inlierProbability = 1 / ((tail + 1) * odds + 1);
        moments.add(point, inlierProbability);
        inlierCount += inlierProbability > 0.5;
    }
    _moments[joint.getId()] = moments;
    // smoothness() measures from here how far the joint has moved, so this must be the pose at
    // which the votes were weighed.
    _positions[joint.getId()] = position;
    joint.setInlierCount(inlierCount);
}

// The M step.

double EnergyFunction::evaluate(double* gradient) const
{
    const double* x = _parameterization->getCurrentParameters();
    double value = 0;
    for (const Bone* bone : _skeleton->getInnerBones()) {
        // The lock of the bone that ends in the joint decides for both parts: the votes are
        // skipped, and so is the hold on the next bone.
        if (_parameterization->isBoneLocked(bone->getId()))
            continue;
        const Bone& next = bone->getTip();
        const Moments& votes = _moments[next.getId()];
        value += votes.cost(next.getPosition());
        if (gradient)
            addJointSlope(*bone, votes.slope(next.getPosition()), gradient);
        value += smoothness(next, _parameterization->getActiveRanges(next.getId())[0], x, gradient);
    }
    return value;
}

/// Half of W |x - start|^2 over the parameters `held`, where W = STIFFNESS / (1 + GIVE |moved|^2)
/// falls with how far the joint at the end of `bone` has moved since the E step.
double EnergyFunction::smoothness(const Bone& bone, IndexRange held, const double* x,
                                  double* gradient) const
{
    constexpr double STIFFNESS = 10000;
    constexpr double GIVE_PER_SQUARED_MM = 0.01;

    // Without a child there is no tip whose movement could set the stiffness, and without active
    // parameters there is nothing to hold.
    if (bone.getChildCount() == 0 || held.first == held.end)
        return 0;
    const Bone& joint = bone.getTip();
    const Eigen::Vector3d moved = joint.getPosition() - _positions[joint.getId()];
    // A joint that has moved 10 mm gives 1 / (1 + 0.01 * 100) = 0.5, which halves the stiffness to
    // 5000. A parameter that is 0.1 off its start then costs 0.5 * 5000 * 0.01 = 25.
    const double slack = 1 / (1 + GIVE_PER_SQUARED_MM * moved.squaredNorm());
    const double stiffness = STIFFNESS * slack;

    double value = 0;
    for (int index = held.first; index < held.end; ++index) {
        const auto& start = _startParameters[_parameterization->getFullIndex(index)];
        const double change = start ? x[index] - *start : 0;
        value += 0.5 * stiffness * change * change;
        if (gradient)
            gradient[index] += stiffness * change;
    }
    // The stiffness depends on the pose too, so the product rule adds a second part: the
    // derivative of `slack` by the joint's position is -2 * GIVE * slack^2 * moved, and one
    // `slack` is already in `value`. It favours moving farther, as that loosens the hold.
    if (gradient && value > 0)
        addJointSlope(bone, -2 * GIVE_PER_SQUARED_MM * slack * value * moved, gradient);
    return value;
}

// What a fit does not use.

void EnergyFunction::getValue(const double* x, unsigned, double* value)
{
    // The pose must be applied before the sums below, since they read joint positions from the
    // skeleton.
    _parameterization->apply(x, *_skeleton);
    *value = getCurrentValue();
    for (const Bone* bone : _skeleton->getInnerBones()) {
        // The held parameters are those of `bone`, while the tip of the next bone sets the
        // stiffness; evaluate() takes both from the next bone.
        const IndexRange own = _parameterization->getActiveRanges(bone->getId())[0];
        *value += smoothness(bone->getTip(), own, x, nullptr);
    }
}

void EnergyFunction::getGradient(const double*, unsigned, double*)
{
    exitNotImplemented("EnergyFunction::getGradient not implemented");
}

double EnergyFunction::getCurrentValue()
{
    double value = 0;
    for (const Bone* bone : _skeleton->getInnerBones())
        value += _moments[bone->getTip().getId()].cost(bone->getTip().getPosition());
    return value;
}

// `bone` is the id of the bone that starts at the joint, not of the one that ends there.
Eigen::Vector3d EnergyFunction::get_dQ_dX(int bone)
{
    return _moments[bone].slope(_skeleton->getBone(bone)->getPosition());
}

/// Each vote's probability of being an inlier, judged by its density.
std::vector<double> EnergyFunction::densityWeights(const Bone& joint) const
{
    std::vector<double> weights = _pointDensities.at(joint.getId());
    weights.resize(votesFor(joint).size());
    const double odds = outlierOdds(joint);
    // For odds of 0.5 and 10 votes, a density of 0.15 becomes 0.15 / (0.05 + 0.15) = 0.75. With
    // odds above 0, a density of 0 gives weight 0.
    for (double& weight : weights)
        weight /= odds / weights.size() + weight;
    return weights;
}

void EnergyFunction::getOptimalParameter(const double*, int index, double* result)
{
    constexpr double LARGEST_VARIANCE = 33 * 33;

    *result = 0;
    const auto id = static_cast<size_t>(index) + 1;
    if (id >= _skeleton->getBoneCount())
        return;
    const Bone& joint = *_skeleton->getBone(id);
    const std::vector<double> weights = densityWeights(joint);

    Moments moments;
    for (size_t vote = 0; vote < weights.size(); ++vote)
        moments.add(toVector(votesFor(joint)[vote].point), weights[vote]);
    if (moments.weightSum > 0) {
        // Twice the cost undoes its half, and the 3 spreads the squared distance over the axes:
        // votes that all lie 30 mm away give 900 / 3 = 300. The result is capped at 1089, and
        // stays 0 if no vote has weight.
        const double perAxis = 2 * moments.cost(joint.getPosition()) / (3 * moments.weightSum);
        *result = std::min(perAxis, LARGEST_VARIANCE);
    }
}

void EnergyFunction::updateFromDensities()
{
    for (const Bone* bone : _skeleton->getInnerBones()) {
        const Bone& joint = bone->getTip();
        const std::vector<double> weights = densityWeights(joint);
        // The old sums must be emptied before votes are added. Dividing by the vote count keeps
        // the total weight at 1 or less, unlike in weighVotes(), and the positions that
        // smoothness() measures from stay as they were.
        Moments& moments = _moments[joint.getId()] = {};
        for (size_t vote = 0; vote < weights.size(); ++vote)
            moments.add(toVector(votesFor(joint)[vote].point), weights[vote] / weights.size());
    }
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
