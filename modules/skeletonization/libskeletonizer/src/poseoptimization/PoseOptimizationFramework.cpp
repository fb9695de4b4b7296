/*
 * Runs one user's fit per frame: the energy gets the data, the processor prepares the model and
 * the optimizer adjusts its parameters. The skeleton and the parameterization persist between
 * calls, so each fit starts from the previous pose until `reset`. Processor, optimizer and
 * post-processor may be null and are then skipped; the other parts are required.
 */
#include "poseoptimization/PoseOptimizationFramework.h"

#include "poseoptimization/optimizer/AbstractOptimizer.h"
#include "poseoptimization/processing/MeanPointProcessor.h"
#include "poseoptimization/processing/PostProcessor.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {

PoseOptimizationFramework::PoseOptimizationFramework(
    std::shared_ptr<Skeleton> skeleton, std::shared_ptr<SkeletonParameterization> parameterization,
    std::shared_ptr<AbstractProcessor> processor, std::shared_ptr<AbstractOptimizer> optimizer,
    std::shared_ptr<AbstractPostProcessor> postProcessor,
    std::shared_ptr<AbstractEnergyFunction> energy)
    : _skeleton(std::move(skeleton)),
      _parameterization(std::move(parameterization)),
      _processor(std::move(processor)),
      _optimizer(std::move(optimizer)),
      _postProcessor(std::move(postProcessor)),
      _energy(std::move(energy))
{}

void PoseOptimizationFramework::run(const std::shared_ptr<FrameData>& frameData)
{
    _frameData = frameData;
    // Before the processor places a new user's model: that is how the terms know the user is new.
    _energy->setFrameData(_frameData);
    if (_processor)
        _processor->process(*_frameData, *_skeleton);
    if (_optimizer)
        _optimizer->optimize(*_frameData, *_skeleton, *_parameterization, *_energy);
}

void PoseOptimizationFramework::reset()
{
    // The skeleton goes first, because the parameters are then read back from it; the other way
    // round they would keep the old pose.
    _skeleton->reset();
    // Null means that there is no parameter array to refresh.
    if (double* parameters = _parameterization->getCurrentParameters())
        _parameterization->readFromSkeleton(*_skeleton, parameters);
    if (_postProcessor)
        _postProcessor->reset(*_skeleton);
    if (_optimizer)
        _optimizer->reset();
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
