/*
 * Checks supplied derivatives against central differences and returns the relative mismatch,
 * treating a gradient as a one-row Jacobian.
 */
#include "testing/FiniteDifferences.h"

namespace qel::testing {

double jacobianError(const VectorFunction& function, const Eigen::VectorXd& x,
                     const Eigen::MatrixXd& jacobian, double step)
{
    Eigen::MatrixXd differences(jacobian.rows(), x.size());
    for (Eigen::Index i = 0; i < x.size(); ++i) {
        const Eigen::VectorXd delta = step * Eigen::VectorXd::Unit(x.size(), i);
        // Each column costs two evaluations, whose results must have jacobian.rows() entries. For
        // x² at 3 with step 0.1: (9.61 - 8.41) / 0.2 = 6.
        differences.col(i) = (function(x + delta) - function(x - delta)) / (2 * step);
    }
    return (jacobian - differences).norm() / differences.norm();
}

double gradientError(const ScalarFunction& function, const Eigen::VectorXd& x,
                     const Eigen::VectorXd& gradient, double step)
{
    const auto asVector = [&](const Eigen::VectorXd& at) -> Eigen::VectorXd {
        return Eigen::VectorXd::Constant(1, function(at));
    };
    // The column gradient is transposed to 1×n to match the one-entry output of asVector.
    return jacobianError(asVector, x, gradient.transpose(), step);
}

} // namespace qel::testing
