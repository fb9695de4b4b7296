/*
 * Assembles a complete pose optimizer for each user slot: a skeleton model, the frame data and the
 * framework that fits one to the other. Each slot has its own objects, so fitting one user does
 * not disturb another's pose. Within a slot the same skeleton, parameterization and frame data are
 * shared by pointer between the energy terms and the framework, which is how new frame contents
 * and pose changes reach them all.
 */
#include "poseoptimization/PoseOptimizationFramework.h"

#include "poseoptimization/energy/DepthConsistencyEnergyFunction.h"
#include "poseoptimization/energy/DepthEnergyFunction.h"
#include "poseoptimization/energy/EnergyFunction.h"
#include "poseoptimization/energy/FieldEnergyFunction.h"
#include "poseoptimization/energy/FullEnergyFunction.h"
#include "poseoptimization/energy/IntersectionEnergyFunction.h"
#include "poseoptimization/energy/WeightsEnergyFunction.h"
#include "poseoptimization/model/XMLSkeletonLoader.h"
#include "poseoptimization/optimizer/EMOptimizer.h"
#include "poseoptimization/optimizer/MStepNLoptOptimizer.h"
#include "poseoptimization/parameterization/EulerSkeletonParameterization.h"
#include "poseoptimization/processing/MeanPointProcessor.h"
#include "poseoptimization/processing/PostProcessor.h"

#include <stdexcept>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

// All term classes must therefore be constructible from the same arguments in the same order, here
// frame, skeleton and parameterization.
template <typename... Parts>
std::shared_ptr<EnergyTerm> makeTerm(Term term, const Parts&... parts)
{
    switch (term) {
    case Term::JOINT_CLOUD:
        return std::make_shared<EnergyFunction>(parts...);
    case Term::FIELD:
        return std::make_shared<FieldEnergyFunction>(parts...);
    case Term::WEIGHTS:
        return std::make_shared<WeightsEnergyFunction>(parts...);
    case Term::DEPTH:
        return std::make_shared<DepthEnergyFunction>(parts...);
    case Term::DEPTH_CONSISTENCY:
        return std::make_shared<DepthConsistencyEnergyFunction>(parts...);
    case Term::INTERSECTION:
        return std::make_shared<IntersectionEnergyFunction>(parts...);
    }
    // Reached for a value outside the enumeration, or for a new `Term` that has no case above.
    throw std::invalid_argument("no such energy term");
}

std::shared_ptr<SkeletonParameterization> parameterize(const std::shared_ptr<Skeleton>& skeleton,
                                                       const std::string& path)
{
    try {
        return std::make_shared<EulerSkeletonParameterization>(skeleton);
    } catch (const std::invalid_argument& problem) {
        // The parameterization's own message does not know which file the skeleton came from, so
        // the path is put in front. Callers see a `runtime_error` in place of the
        // `invalid_argument`.
        throw std::runtime_error(path + ": " + problem.what());
    }
}

std::shared_ptr<PoseOptimizationFramework> makeFramework(const FrameworkSettings& settings,
                                                         const std::shared_ptr<Skeleton>& skeleton,
                                                         const std::shared_ptr<FrameData>& frame)
{
    const auto parameterization = parameterize(skeleton, settings.skeletonPath);
    const auto energy = std::make_shared<FullEnergyFunction>(frame, parameterization);
    // Terms are added in the order of the settings, each with its weight and the window of
    // iterations it takes part in.
    for (const auto& [term, weight, from, to] : settings.terms)
        energy->addTerm(makeTerm(term, frame, skeleton, parameterization), weight, from, to);

    // The EM optimizer drives the whole fit and delegates its maximization step to this one.
    const auto mStep = std::make_shared<MStepNLoptOptimizer>(settings.solver);
    return std::make_shared<PoseOptimizationFramework>(
        skeleton, parameterization, std::make_shared<MeanPointProcessor>(),
        std::make_shared<EMOptimizer>(mStep, settings.em), std::make_shared<PostProcessor>(),
        energy);
}

} // namespace

PoseFrameworkMaps::PoseFrameworkMaps(const FrameworkSettings& settings, int slotCount)
{
    // One loader fills all the skeletons, so the slots start from the same file but never share a
    // model.
    XMLSkeletonLoader loader(settings.skeletonPath);
    for (int slot = 0; slot < slotCount; ++slot) {
        skeletons[slot] = std::make_shared<Skeleton>();
        // The bones have to be loaded before `makeFramework`, which builds the parameterization on
        // this skeleton.
        loader.load(*skeletons[slot]);
        frameData[slot] = std::make_shared<FrameData>();
        // Keys run from 0 to slotCount - 1; a user id outside that range has no framework.
        frameworks[slot] = makeFramework(settings, skeletons[slot], frameData[slot]);
    }
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
