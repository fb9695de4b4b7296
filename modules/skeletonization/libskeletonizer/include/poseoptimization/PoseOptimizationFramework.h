#pragma once

#include "poseoptimization/FrameData.h"
#include "poseoptimization/FrameworkSettings.h"
#include "poseoptimization/model/Skeleton.h"

#include <map>
#include <memory>

namespace qel::skeletonization::skeletonizer::poseoptimization {

class AbstractEnergyFunction;
class AbstractOptimizer;
class AbstractPostProcessor;
class AbstractProcessor;
class SkeletonParameterization;

/// Fits one user's model, frame after frame, each time from the pose of the last. For one thread.
class PoseOptimizationFramework {
public:
    /// `processor`, `optimizer` and `postProcessor` may be null, which skips their steps.
    PoseOptimizationFramework(std::shared_ptr<Skeleton> skeleton,
                              std::shared_ptr<SkeletonParameterization> parameterization,
                              std::shared_ptr<AbstractProcessor> processor,
                              std::shared_ptr<AbstractOptimizer> optimizer,
                              std::shared_ptr<AbstractPostProcessor> postProcessor,
                              std::shared_ptr<AbstractEnergyFunction> energy);

    /// Leaves the fitted pose in the model. The frame must have its `jointClouds`.
    void run(const std::shared_ptr<FrameData>& frameData);
    /// Makes ready for another user.
    void reset();

private:
    std::shared_ptr<Skeleton> _skeleton;
    std::shared_ptr<SkeletonParameterization> _parameterization;
    std::shared_ptr<AbstractProcessor> _processor;
    std::shared_ptr<AbstractOptimizer> _optimizer;
    std::shared_ptr<AbstractPostProcessor> _postProcessor;
    std::shared_ptr<AbstractEnergyFunction> _energy;
    std::shared_ptr<FrameData> _frameData;
};

/// A model, a frame record and a framework for each user slot. The three maps have the same keys.
struct PoseFrameworkMaps {
    PoseFrameworkMaps() = default;
    /// Builds the slots 0 to `slotCount` - 1. Throws `std::runtime_error` for an unusable model.
    PoseFrameworkMaps(const FrameworkSettings& settings, int slotCount);

    bool has(int slot) const { return frameworks.count(slot) > 0; }

    std::map<int, std::shared_ptr<Skeleton>> skeletons;
    std::map<int, std::shared_ptr<FrameData>> frameData;
    std::map<int, std::shared_ptr<PoseOptimizationFramework>> frameworks;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
