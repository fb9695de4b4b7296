#pragma once

#include "poseoptimization/FrameData.h"
#include "poseoptimization/model/Skeleton.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// Prepares the model for each frame's fit.
class AbstractProcessor {
public:
    virtual ~AbstractProcessor() = default;

    virtual void process(const FrameData& frameData, Skeleton& skeleton) = 0;
};

/// Gives the bones the constants that the energy terms read, and moves a model that still stands at
/// the origin to the mean of the votes for the torso. The model needs `MODEL_BONE_COUNT` bones.
class MeanPointProcessor final : public AbstractProcessor {
public:
    void process(const FrameData& frameData, Skeleton& skeleton) override;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
