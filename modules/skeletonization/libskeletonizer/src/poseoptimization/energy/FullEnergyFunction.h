#pragma once

#include "poseoptimization/energy/AbstractEnergyFunction.h"
#include "poseoptimization/parameterization/SkeletonParameterization.h"

#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// A weighted sum of terms, each of which takes part in some of a frame's EM iterations.
class FullEnergyFunction final : public AbstractEnergyFunction {
public:
    FullEnergyFunction(std::shared_ptr<FrameData> frameData,
                       std::shared_ptr<SkeletonParameterization> parameterization);

    /// The term is active from iteration `from`, counted from 0, until before iteration `to`.
    void addTerm(std::shared_ptr<AbstractEnergyFunction> term, double weight, int from, int to);

    size_t getTermCount() const { return _terms.size(); }
    std::shared_ptr<AbstractEnergyFunction> getTerm(size_t index) const
    {
        return _terms[index].function;
    }
    double getWeight(size_t index) const { return _terms[index].weight; }

    /// Starts the count of iterations anew.
    void setFrameData(const std::shared_ptr<FrameData>& frameData) override;
    /// Moves on to the next iteration.
    void update(Skeleton& skeleton, const FrameData& frameData) override;
    void getValueAndGradient(const double* x, unsigned n, double* value, double* gradient) override;
    void getValue(const double* x, unsigned n, double* value) override;
    void getGradient(const double* x, unsigned n, double* gradient) override;
    /// Of all terms, active or not.
    double getCurrentValue() override;

private:
    struct WeightedTerm {
        std::shared_ptr<AbstractEnergyFunction> function;
        double weight;
        int from, to;
    };

    bool isActive(const WeightedTerm& term) const
    {
        return term.from <= _iteration && _iteration < term.to;
    }

    std::shared_ptr<SkeletonParameterization> _parameterization;
    std::vector<WeightedTerm> _terms;
    int _iteration = -1;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
