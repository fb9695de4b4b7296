/*
 * Pulls sampled points of a few bones towards targets on the depth map. The E step, update, picks
 * the samples and fixes their targets; evaluate then compares those targets with where the bones
 * are now. It has to run before the first evaluation, since without samples the value is 0. The
 * samples keep pointers to the bones, so the skeleton given to update must be the one that is
 * posed, and must outlive them.
 */
#include "poseoptimization/energy/DepthEnergyFunction.h"

#include "poseoptimization/energy/DepthSurface.h"

#include <algorithm>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

/// Neither sampled nor left free.
constexpr BoneId SKIPPED_BONES[] = {ROOT,      CLAVICLE_A,  PALM_A,      ARM_END_A, CLAVICLE_B,
                                    PALM_B,    ARM_END_B,   UPPER_SPINE, NECK_BASE, SKULL,
                                    HEAD_END,  LOWER_SPINE, PELVIS_A,    THIGH_A,   SHIN_A,
                                    LEG_END_A, PELVIS_B,    THIGH_B,     SHIN_B,    LEG_END_B};

bool isSkipped(const Bone& bone)
{
    return std::count(std::begin(SKIPPED_BONES), std::end(SKIPPED_BONES), bone.getId()) > 0;
}

} // namespace

Eigen::Vector3d DepthEnergyFunction::Sample::position() const
{
    // Read from the bone on each call, so a sample moves with the pose while its target stays.
    return bone->getPosition() + along * (bone->getTip().getPosition() - bone->getPosition());
}

void DepthEnergyFunction::update(Skeleton& skeleton, const FrameData&)
{
    _samples.clear();
    for (const Bone* bone : skeleton.getInnerBones()) {
        if (!isSkipped(*bone))
            sampleBone(*bone);
    }
    for (const BoneId bone : SKIPPED_BONES)
        _parameterization->lockBone(bone);
}

void DepthEnergyFunction::sampleBone(const Bone& bone)
{
    struct Station {
        double along;
        float weight;
    };
    // Weights fall tenfold from station to station, so a miss near the bone's start counts far
    // more than one at its tip. The start itself is not sampled.
    constexpr Station STATIONS[] = {{0.25, 100}, {0.5, 10}, {0.75, 1}, {1, 0.1f}};
    constexpr float SURFACE_TOLERANCE_MM = 15;

    for (const Station station : STATIONS) {
        Sample sample{&bone, station.along, station.weight, Eigen::Vector3d::Zero()};
        // The search compares squared distances, hence 15 * 15 = 225. If the sample is already
        // close enough, hidden, or finds no surface, the match is the sample's own position. Its
        // target then holds it where it is instead of pulling it.
        const SurfaceMatch match = findNearestDepthMapPoint(
            sample.position(), SURFACE_TOLERANCE_MM * SURFACE_TOLERANCE_MM, _frameData->depth);
        sample.target = toVector(match.point);
        _samples.push_back(sample);
    }
}

double DepthEnergyFunction::evaluate(double* gradient) const
{
    double value = 0;
    for (const Sample& sample : _samples) {
        const Eigen::Vector3d position = sample.position();
        const Eigen::Vector3d miss = position - sample.target;
        value += sample.weight * miss.squaredNorm();
        // The slope of the weighted square: a miss of 20 mm at weight 10 costs 4000 and gives a
        // slope of length 400.
        if (gradient)
            addPointSlope(*sample.bone, position, 2.0 * sample.weight * miss, gradient, true);
    }
    return value;
}

void DepthEnergyFunction::getValue(const double* x, unsigned, double* value)
{
    // The samples read their bones, so the model must be posed before the sum. It stays at `x`
    // afterwards.
    _parameterization->apply(x, *_skeleton);
    *value = evaluate(nullptr);
}

void DepthEnergyFunction::getGradient(const double*, unsigned, double*)
{
    exitNotImplemented("DepthEnergyFunction::getGradient not implemented");
}

void DepthEnergyFunction::getOptimalParameter(const double*, int, double*)
{
    exitNotImplemented("DepthEnergyFunction::getOptimalParameter() not implemented.", std::cout);
}

Eigen::Vector3d DepthEnergyFunction::get_dQ_dX(int)
{
    exitNotImplemented("DepthEnergyFunction::get_dQ_dX() not implemented.", std::cout);
}

double DepthEnergyFunction::getCurrentValue()
{
    exitNotImplemented("DepthEnergyFunction::getCurrentValue() not implemented.", std::cout);
}

void DepthEnergyFunction::calculateFunctionValueAndPreGradient()
{
    exitNotImplemented(
        "DepthEnergyFunction::calculateFunctionValueAndPreGradient( not implemented.", std::cout);
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
