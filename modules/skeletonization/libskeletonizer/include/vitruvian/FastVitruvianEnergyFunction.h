#pragma once

#include "vitruvian/ErrorFunctionWithGemanMcClureWork.h"
#include "vitruvian/Mesh.h"

#include <optional>

namespace qel::skeletonization::skeletonizer {

/// A function of a pose vector `x` of `n` entries. `setData` comes first.
class AbstractEnergyFunction {
public:
    virtual ~AbstractEnergyFunction() = default;

    /// The value and the gradient of the whole energy.
    virtual double evaluate(const double* x, int n, double* gradient) = 0;
    /// These two leave the prior out.
    virtual double getValue(const double* x, int n) = 0;
    virtual void getGradient(const double* x, int n, double* gradient) = 0;

    /// Pairs the vertices of the two meshes one by one. Neither is needed afterwards.
    virtual void setData(const Mesh& model, const BasicMesh& observed) = 0;
    virtual int getParameterCount() const = 0;
};

/// The data term `Work` plus the prior weight * (x - mean)' matrix (x - mean).
template <typename Work>
class FastVitruvianEnergyFunction final : public AbstractEnergyFunction {
public:
    double evaluate(const double* x, int n, double* gradient) override;
    double getValue(const double* x, int) override { return _work->evaluate(x, nullptr); }
    void getGradient(const double* x, int, double* gradient) override
    {
        _work->evaluate(x, gradient);
    }

    void setData(const Mesh& model, const BasicMesh& observed) override;
    int getParameterCount() const override { return _parameterCount; }

    void setPriorWeight(double weight) { _priorWeight = weight; }
    /// Must be symmetric.
    void setPriorMatrix(const Eigen::MatrixXd& matrix) { _priorMatrix = matrix; }
    void setPriorMean(const Eigen::VectorXd& mean) { _priorMean = mean; }

private:
    std::optional<Work> _work;
    int _parameterCount = 0;
    double _priorWeight = 0;
    Eigen::MatrixXd _priorMatrix;
    Eigen::VectorXd _priorMean;
};

using VitruvianEnergy = FastVitruvianEnergyFunction<ErrorFunctionWithGemanMcClureWork>;

} // namespace qel::skeletonization::skeletonizer
