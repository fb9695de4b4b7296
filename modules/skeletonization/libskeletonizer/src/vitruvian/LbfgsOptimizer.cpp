/*
 * Lets liblbfgs minimise an AbstractEnergyFunction, which travels through the C interface as the
 * void pointer of the callback. A failed run is only logged and its last variables are still
 * copied out, so the caller has to look at status and at the numbers.
 */
#include "vitruvian/LbfgsOptimizer.h"

#include <iostream>
#include <memory>

namespace qel::skeletonization::skeletonizer {
namespace {

double evaluate(void* energy, const double* x, double* gradient, int n, double /*step*/)
{
    return static_cast<AbstractEnergyFunction*>(energy)->evaluate(x, n, gradient);
}

} // namespace

LbfgsOptimizer::LbfgsOptimizer(AbstractEnergyFunction& energy) : energy(energy)
{
    lbfgs_parameter_init(&parameters);
}

void LbfgsOptimizer::optimize(const double* start, double* result)
{
    const int n = energy.getParameterCount();
    const std::unique_ptr<double, decltype(&lbfgs_free)> variables(lbfgs_malloc(n), lbfgs_free);
    if (!variables)
        throw std::bad_alloc();
    // The library works in place, so a copy keeps the caller's start vector unchanged.
    std::copy_n(start, n, variables.get());

    double value = 0;
    status = lbfgs(n, variables.get(), &value, evaluate, nullptr, &energy, &parameters);
    if (status == LBFGS_ALREADY_MINIMIZED)
        std::clog << "WARNING: LBFGS - already minized" << std::endl;
    else if (status != LBFGS_SUCCESS)
        std::clog << "WARNING: LBFGS - isn't successed, return code: " << status << std::endl;
    std::copy_n(variables.get(), n, result);
}

} // namespace qel::skeletonization::skeletonizer
