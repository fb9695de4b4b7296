/*
 * Fits the skeleton to a frame by alternating two steps: the energy updates itself to the current
 * pose, then the inner optimizer minimises it. Before the first round the root is confined to a
 * box around the torso votes, and after it the trunk and legs are locked. Apart from the fit,
 * predictParameters extrapolates the parameters from the steps between its own calls, a history
 * that `reset` clears.
 */
#include "poseoptimization/optimizer/EMOptimizer.h"

#include "poseoptimization/Points.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

// The bones held still after the first iteration. Those of the arms are left out, so they stay
// free.
constexpr BoneId TRUNK_AND_LEGS[] = {ROOT,   CLAVICLE_A,  CLAVICLE_B, UPPER_SPINE, NECK_BASE,
                                     SKULL,  LOWER_SPINE, PELVIS_A,   PELVIS_B,    THIGH_A,
                                     SHIN_A, THIGH_B,     SHIN_B};

void setRootBounds(SkeletonParameterization& parameterization, const Eigen::AlignedBox3d& box)
{
    // The axis also serves as the index into the corners of the box, so the three translation
    // types must be 0, 1 and 2.
    for (const ParameterType axis : {TRANSLATION_X, TRANSLATION_Y, TRANSLATION_Z}) {
        parameterization.setLowerBound(axis, box.min()[axis]);
        parameterization.setUpperBound(axis, box.max()[axis]);
    }
}

/// Keeps the root among the votes for the torso.
void confineRoot(SkeletonParameterization& parameterization, const VoteCloud& torsoVotes)
{
    if (torsoVotes.empty()) {
        const Eigen::AlignedBox3d room(Eigen::Vector3d(-5000, -5000, 0),
                                       Eigen::Vector3d(5000, 5000, 8000));
        setRootBounds(parameterization, room);
        // A fit starts at the box's upper corner, which for this box is metres from the user.
        parameterization.storeRootPosition();
        return;
    }
    // Starts empty, so the first vote alone defines it. A single vote gives equal lower and upper
    // bounds and thereby pins the root.
    Eigen::AlignedBox3d box;
    for (const Vote& vote : torsoVotes)
        box.extend(toVector(vote.point));
    setRootBounds(parameterization, box);
}

} // namespace

void EMOptimizer::optimize(const FrameData& frameData, Skeleton& skeleton,
                           SkeletonParameterization& parameterization,
                           AbstractEnergyFunction& energy)
{
    // Must precede confineRoot, whose box it would otherwise wipe out.
    parameterization.resetBounds();
    confineRoot(parameterization, frameData.jointClouds->ofBone(ROOT));

    for (int iteration = 0; iteration < _emParameters.iterations; ++iteration) {
        energy.update(skeleton, frameData);
        // Only now, because an E step may lift all locks.
        if (iteration > 0) {
            for (const BoneId bone : TRUNK_AND_LEGS)
                parameterization.lockBone(bone);
        }
        _mStep->optimize(frameData, skeleton, parameterization, energy);
        // Overwritten in each round, so the value of the last one remains.
        _value = _mStep->getValue();
    }
}

void EMOptimizer::reset()
{
    _previousParameters.clear();
    _previousSteps.clear();
}

std::vector<double> EMOptimizer::predictParameters(SkeletonParameterization& parameterization)
{
    constexpr double LATEST_STEP_SHARE = 0.1;

    const double* current = parameterization.getCurrentParameters();
    if (!current)
        return {};
    std::vector<double> prediction(current, current + parameterization.getParameterCount());
    // On the first call the history is the present state with steps of zero, so the prediction
    // equals the current parameters.
    if (_previousParameters.empty()) {
        _previousParameters = prediction;
        _previousSteps.assign(prediction.size(), 0);
    }

    for (size_t index = 0; index < prediction.size(); ++index) {
        const double step = current[index] - _previousParameters[index];
        // The step before the latest carries nine tenths of the weight. For a parameter that reads
        // 10, 12 and 15 in three calls, the predictions are 10, then 12 + 0.2 = 12.2, then 15 +
        // 0.3 + 1.8 = 17.1. The number of parameters must not grow between calls without a
        // `reset`, as the history is read at the same indices.
        prediction[index] +=
            LATEST_STEP_SHARE * step + (1 - LATEST_STEP_SHARE) * _previousSteps[index];
        _previousParameters[index] = current[index];
        // Stores the plain step and not the blended one, so motion from more than two steps back
        // has no influence.
        _previousSteps[index] = step;
    }
    return prediction;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
