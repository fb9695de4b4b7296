/*
 * Minimises an energy over the active skeleton parameters with NLopt and writes the result to both
 * the skeleton and the parameterization. chooseStart assembles a start vector within the bounds,
 * `solve` improves it in place, and `optimize` falls back to the start if the outcome is not
 * finite. The vector `_x` is shared by these steps, while the values stored in the
 * parameterization carry the pose from one run to the next.
 */
#include "poseoptimization/optimizer/MStepNLoptOptimizer.h"

#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

using Solver = std::unique_ptr<nlopt_opt_s, decltype(&nlopt_destroy)>;

// Carries the energy through the untyped pointer of NLopt's C interface.
struct NLoptData {
    AbstractEnergyFunction& energy;
};

double nlopt_objective(unsigned n, const double* x, double* gradient, void* data)
{
    double value = 0;
    static_cast<NLoptData*>(data)->energy.getValueAndGradient(x, n, &value, gradient);
    return value;
}

Solver makeSolver(const SolverParameters& parameters, unsigned n)
{
    // NLopt sets this many vectors aside at once, so they must not grow with any limit whatever.
    constexpr int FEWEST_VECTORS = 10;
    constexpr int MOST_VECTORS = 1000;

    Solver solver(nlopt_create(NLOPT_LD_TNEWTON_RESTART, n), &nlopt_destroy);
    if (!solver)
        throw std::bad_alloc();
    // With a limit of 0 or less the tolerances are not set either, and NLopt keeps its defaults.
    if (parameters.max_num_iteration > 0) {
        nlopt_set_ftol_rel(solver.get(), parameters.function_tolerance);
        nlopt_set_xtol_rel(solver.get(), parameters.parameter_tolerance);
        nlopt_set_xtol_abs1(solver.get(), parameters.parameter_tolerance);
        nlopt_set_maxeval(solver.get(), parameters.max_num_iteration);
    }
    // Half the evaluation limit, kept within the range: a limit of 6 gives 10 vectors, 100 gives
    // 50 and 5000 gives 1000.
    nlopt_set_vector_storage(
        solver.get(), std::clamp(parameters.max_num_iteration / 2, FEWEST_VECTORS, MOST_VECTORS));
    return solver;
}

} // namespace

void MStepNLoptOptimizer::optimize(const FrameData&, Skeleton& skeleton,
                                   SkeletonParameterization& parameterization,
                                   AbstractEnergyFunction& energy)
{
    chooseStart(skeleton, parameterization);
    // A copy, because `solve` overwrites `_x`.
    const ParameterArray start = _x;
    solve(parameterization, energy);
    if (!std::all_of(_x.begin(), _x.end(), [](double value) { return std::isfinite(value); }))
        _x = start;

    // Comes before storeValues because it may change `_x`, turning an upper arm by half a turn
    // where the elbow bends the wrong way. Stored first, the values would not match the pose of
    // the skeleton.
    parameterization.applyCorrected(_x.data(), skeleton);
    parameterization.storeValues(_x.data());
}

void MStepNLoptOptimizer::chooseStart(Skeleton& skeleton,
                                      SkeletonParameterization& parameterization)
{
    // The sources below are laid over each other, later ones winning: zeros, the stored values,
    // the pose of a skeleton that was just initialised or reset, and lastly the scales if lengths
    // have changed.
    _x.fill(0);
    parameterization.getParameters(_x.data());
    if (skeleton.isInitialized()) {
        parameterization.readFromSkeleton(skeleton, _x.data());
        // The flag is used up here, so the next run continues from the stored values instead of
        // reading the skeleton again.
        skeleton.clearInitialized();
    }
    if (skeleton.isLengthsChanged()) {
        parameterization.readScales(_x.data());
        skeleton.clearLengthsChanged();
    }

    // NLopt refuses a start outside the bounds, such as the straight knees of the rest pose.
    const double* lower = parameterization.getLowerBounds();
    const double* upper = parameterization.getUpperBounds();
    // std::clamp requires that no lower bound exceeds its upper one. With bounds of 0.1 and 2, a
    // start of 0 becomes 0.1.
    for (int index = 0; index < parameterization.getActiveParameterCount(); ++index)
        _x[index] = std::clamp(_x[index], lower[index], upper[index]);
}

void MStepNLoptOptimizer::solve(const SkeletonParameterization& parameterization,
                                AbstractEnergyFunction& energy)
{
    const Solver solver = makeSolver(_solverParameters, parameterization.getActiveParameterCount());
    nlopt_set_lower_bounds(solver.get(), parameterization.getLowerBounds());
    nlopt_set_upper_bounds(solver.get(), parameterization.getUpperBounds());
    NLoptData data{energy};
    // NLopt keeps only the address of `data`, which therefore has to live until nlopt_optimize
    // returns.
    nlopt_set_min_objective(solver.get(), nlopt_objective, &data);

    // The result code is no guide: a few in a hundred good solves end in NLOPT_FAILURE, when the
    // line search runs out of precision at the minimum.
    nlopt_optimize(solver.get(), _x.data(), &_value);
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
