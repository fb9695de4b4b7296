#pragma once

#include "vitruvian/FastVitruvianEnergyFunction.h"

#include <lbfgs.h>

namespace qel::skeletonization::skeletonizer {

/// Minimises an energy by the limited-memory BFGS method.
struct LbfgsOptimizer {
    /// `energy` is borrowed. The parameters start as liblbfgs's defaults.
    explicit LbfgsOptimizer(AbstractEnergyFunction& energy);

    /// Both vectors have the energy's parameter count. Warns unless `status` comes out as 0.
    void optimize(const double* start, double* result);

    AbstractEnergyFunction& energy;
    lbfgs_parameter_t parameters;
    int status = 0; ///< liblbfgs's return code of the last run.
};

} // namespace qel::skeletonization::skeletonizer
