#pragma once

#include <Eigen/Core>

#include <functional>

namespace qel::testing {

using VectorFunction = std::function<Eigen::VectorXd(const Eigen::VectorXd&)>;
using ScalarFunction = std::function<double(const Eigen::VectorXd&)>;

/// How far a hand-written Jacobian (one column per entry of `x`) lies from the central differences
/// of `function` at `x`, relative to their norm. NaN or infinite if they are all zero, so that a
/// flat function passes no check.
double jacobianError(const VectorFunction& function, const Eigen::VectorXd& x,
                     const Eigen::MatrixXd& jacobian, double step);

/// The same for the gradient of a scalar function.
double gradientError(const ScalarFunction& function, const Eigen::VectorXd& x,
                     const Eigen::VectorXd& gradient, double step);

} // namespace qel::testing
