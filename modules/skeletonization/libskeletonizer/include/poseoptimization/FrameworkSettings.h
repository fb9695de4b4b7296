#pragma once

#include "io/Json.h"
#include "io/Xml.h"

#include <string>
#include <vector>

namespace qel::skeletonization::skeletonizer::poseoptimization {

struct EMParameters {
    int iterations = 0;   ///< Per frame.
    double tolerance = 0; ///< Accepted, and without effect.
};

struct SolverParameters {
    /// Evaluations of the energy per M step, which the solver may overrun by half. At 0 or below
    /// there is no limit, and the tolerances are ignored too.
    int max_num_iteration = 0;
    double function_tolerance = 0;  ///< Relative.
    double parameter_tolerance = 0; ///< Relative and absolute.
    double gradient_tolerance = 0;  ///< Accepted, and without effect.
};

/// The terms of the energy, in the order in which they are given a frame.
enum class Term { JOINT_CLOUD, FIELD, WEIGHTS, DEPTH, DEPTH_CONSISTENCY, INTERSECTION };

struct TermSettings {
    Term term;
    double weight;
    int from, to; ///< Active from EM iteration `from`, counted from 0, until before `to`.
};

/// Everything that a user's `PoseOptimizationFramework` is built from.
struct FrameworkSettings {
    /// From "SkeletonFile", "OptimizationParams" and "Terms", all of whose keys are required.
    static FrameworkSettings read(const std::string& directory, const utils::io::JsonNode& section);
    /// From a "configuration" element. This format has no say in the terms.
    static FrameworkSettings read(const std::string& directory,
                                  const utils::io::XmlNode& configuration);

    std::string skeletonPath;
    EMParameters em;
    SolverParameters solver;
    std::vector<TermSettings> terms;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
