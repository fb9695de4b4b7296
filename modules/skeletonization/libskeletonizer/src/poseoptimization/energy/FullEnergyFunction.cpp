/*
 * Combines weighted terms into one energy and decides by iteration which of them count. A frame
 * starts with setFrameData(), which sets the count to -1; each update() then moves it on before
 * the active terms do their E step, and evaluations use the same set of terms until the next
 * update(). An evaluation before the first update() therefore finds no term that starts at 0 or
 * later.
 */
#include "poseoptimization/energy/FullEnergyFunction.h"

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

/// Of any length up to the greatest, and never on the heap.
using Gradient = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, MAX_PARAMETERS>;

} // namespace

FullEnergyFunction::FullEnergyFunction(std::shared_ptr<FrameData> frameData,
                                       std::shared_ptr<SkeletonParameterization> parameterization)
    : AbstractEnergyFunction(std::move(frameData)), _parameterization(std::move(parameterization))
{}

void FullEnergyFunction::addTerm(std::shared_ptr<AbstractEnergyFunction> term, double weight,
                                 int from, int to)
{
    _terms.push_back({std::move(term), weight, from, to});
}

void FullEnergyFunction::setFrameData(const std::shared_ptr<FrameData>& frameData)
{
    _iteration = -1;
    // Inactive terms get the frame too, since they may join in at a later iteration.
    for (const WeightedTerm& term : _terms)
        term.function->setFrameData(frameData);
}

void FullEnergyFunction::update(Skeleton& skeleton, const FrameData& frameData)
{
    // Counted up before the check, so a term added with from 0 and to 2 takes part in the first
    // two updates of a frame.
    ++_iteration;
    for (const WeightedTerm& term : _terms) {
        if (isActive(term))
            term.function->update(skeleton, frameData);
    }
}

void FullEnergyFunction::getValueAndGradient(const double* x, unsigned n, double* value,
                                             double* gradient)
{
    const SkeletonParameterization::AppliedPose pose(*_parameterization, x, n);
    // Without a gradient the map and the buffer have size 0, so the vector operations below do
    // nothing and need no branch. Otherwise `n` must not exceed MAX_PARAMETERS, the fixed capacity
    // of the buffer.
    Eigen::Map<Eigen::VectorXd> sum(gradient, gradient ? n : 0);
    Gradient termGradient(sum.size());

    *value = 0;
    sum.setZero();
    for (const WeightedTerm& term : _terms) {
        if (!isActive(term))
            continue;
        double termValue = 0;
        term.function->getValueAndGradient(x, n, &termValue,
                                           gradient ? termGradient.data() : nullptr);
        *value += term.weight * termValue;
        // The buffer is shared by the terms, so each must overwrite it rather than add to it, as
        // EnergyTerm does by zeroing it first. Weights of 2 and 0.5 turn slopes of 3 and 4 into 8.
        sum += term.weight * termGradient;
    }
}

void FullEnergyFunction::getValue(const double* x, unsigned n, double* value)
{
    *value = 0;
    for (const WeightedTerm& term : _terms) {
        double termValue = 0;
        // Each active term has to implement getValue(), as several end the process there instead.
        // An inactive one adds its weight times 0.
        if (isActive(term))
            term.function->getValue(x, n, &termValue);
        *value += term.weight * termValue;
    }
}

void FullEnergyFunction::getGradient(const double* x, unsigned n, double* gradient)
{
    Eigen::Map<Eigen::VectorXd> sum(gradient, n);
    Gradient termGradient(n);

    sum.setZero();
    for (const WeightedTerm& term : _terms) {
        if (!isActive(term))
            continue;
        term.function->getGradient(x, n, termGradient.data());
        sum += term.weight * termGradient;
    }
}

double FullEnergyFunction::getCurrentValue()
{
    double value = 0;
    // There is no check for activity here, so even a term outside its iterations must support
    // getCurrentValue().
    for (const WeightedTerm& term : _terms)
        value += term.weight * term.function->getCurrentValue();
    return value;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
