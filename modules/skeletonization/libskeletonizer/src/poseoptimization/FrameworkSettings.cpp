/*
 * Turns a configuration section into the settings from which the pose optimization is built: the
 * skeleton's path, the EM and solver limits and the list of energy terms. There is one reader for
 * JSON and one for XML, and both share the templates for the numeric limits. JSON chooses its
 * terms, their weights and iteration windows itself, whereas XML always gets the fixed list in
 * `XML_TERMS`.
 */
#include "poseoptimization/FrameworkSettings.h"

#include <algorithm>
#include <map>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

struct TermName {
    Term term;
    const char* key;
};

/// In the order in which their keys are read.
constexpr TermName TERM_NAMES[] = {
    {Term::JOINT_CLOUD, "Terms.EnergyFunction"},
    {Term::WEIGHTS, "Terms.WeightsEnergyFunction"},
    {Term::FIELD, "Terms.FieldEnergyFunction"},
    {Term::DEPTH, "Terms.DepthEnergyFunction"},
    {Term::DEPTH_CONSISTENCY, "Terms.DepthConsistencyEnergyFunction"},
    {Term::INTERSECTION, "Terms.IntersectionEnergyFunction"},
};

// The result of the search is dereferenced unchecked, so each `Term` needs an entry in
// `TERM_NAMES`.
const char* keyOf(Term term)
{
    return std::find_if(std::begin(TERM_NAMES), std::end(TERM_NAMES),
                        [term](const TermName& name) { return name.term == term; })
        ->key;
}

/// The votes alone place the body; in the third and fourth iteration the surface refines the arms.
constexpr TermSettings XML_TERMS[] = {
    {Term::JOINT_CLOUD, 1, 0, 4},     {Term::FIELD, 1, 2, 4},
    {Term::DEPTH, 1000, 2, 4},        {Term::DEPTH_CONSISTENCY, 5000, 2, 4},
    {Term::INTERSECTION, 5000, 2, 4},
};

// The node type is a parameter because JSON and XML nodes differ in class; they need just `get`
// and `reject` in common.
template <typename Node>
EMParameters readEM(const Node& node, const std::string& iterationsKey,
                    const std::string& toleranceKey)
{
    // A frame runs them all, whether or not they still change anything.
    constexpr int MAX_ITERATIONS = 1000;

    const int iterations = node.template get<int>(iterationsKey);
    // Exactly 1000 still passes. The rejection names the key, so the message points at the entry
    // to change.
    if (iterations > MAX_ITERATIONS)
        node.reject(iterationsKey, "must be at most " + std::to_string(MAX_ITERATIONS));
    return {iterations, node.template get<float>(toleranceKey)};
}

// JSON reaches the values through a dotted prefix on one node, while XML descends to the child
// node beforehand. Solver fields not set here keep their defaults.
template <typename Node>
SolverParameters readSolver(const Node& node, const std::string& prefix)
{
    SolverParameters solver;
    solver.max_num_iteration = node.template get<int>(prefix + "max_num_iteration");
    solver.function_tolerance = node.template get<float>(prefix + "function_tolerance");
    solver.gradient_tolerance = node.template get<float>(prefix + "gradient_tolerance");
    solver.parameter_tolerance = node.template get<float>(prefix + "parameter_tolerance");
    return solver;
}

std::vector<TermSettings> readTerms(const utils::io::JsonNode& section)
{
    std::map<Term, bool> isEnabled;
    for (const auto& [term, key] : TERM_NAMES)
        isEnabled[term] = section.get<bool>(std::string(key) + ".Enable");
    // Flags and weights are read for disabled terms as well, but the iteration windows below only
    // for enabled ones.
    std::map<Term, float> weights;
    for (const auto& [term, key] : TERM_NAMES)
        weights[term] = section.get<float>(std::string(key) + ".Weight");

    // The windows in the order of `Term`, which is that of the terms in the energy.
    std::vector<TermSettings> terms;
    // The map iterates by the value of `Term`, not in the order of `TERM_NAMES`, so renumbering
    // the enumeration reorders the terms.
    for (const auto& [term, enabled] : isEnabled) {
        if (enabled) {
            const std::string key = keyOf(term);
            terms.push_back({term, weights[term], section.get<int>(key + ".Iterations.From"),
                             section.get<int>(key + ".Iterations.To")});
        }
    }
    return terms;
}

} // namespace

FrameworkSettings FrameworkSettings::read(const std::string& directory,
                                          const utils::io::JsonNode& section)
{
    FrameworkSettings settings;
    // The file name is always appended to the configuration's directory, even if it begins with a
    // slash.
    settings.skeletonPath = directory + '/' + section.get<std::string>("SkeletonFile");
    const utils::io::JsonNode optimization = section.child("OptimizationParams");
    settings.em = readEM(optimization, "RegressionClouds.EMOptimizer.Iterations",
                         "RegressionClouds.EMOptimizer.Tolerance");
    settings.solver = readSolver(optimization, "RegressionClouds.Solver.");
    // The terms are looked up in the section itself, beside `OptimizationParams` and not inside
    // it.
    settings.terms = readTerms(section);
    return settings;
}

FrameworkSettings FrameworkSettings::read(const std::string& directory,
                                          const utils::io::XmlNode& configuration)
{
    FrameworkSettings settings;
    settings.skeletonPath = directory + '/' + configuration.get<std::string>("skeletonFile");
    const utils::io::XmlNode optimization = configuration.child("optimization_params");
    settings.em = readEM(optimization, "EM_iterations", "EM_tolerance");
    settings.solver = readSolver(optimization.child("solver_params"), "");
    // Copies the constants, so changing the settings of one configuration does not affect another.
    settings.terms.assign(std::begin(XML_TERMS), std::end(XML_TERMS));
    return settings;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
