/*
 * Adds a quadratic prior on the pose to the data energy that Work computes. setData must come
 * before evaluate, as it builds the Work from matched points and sets the parameter count that the
 * optimizer asks for.
 */
#include "vitruvian/FastVitruvianEnergyFunction.h"

namespace qel::skeletonization::skeletonizer {

template <typename Work>
double FastVitruvianEnergyFunction<Work>::evaluate(const double* x, int n, double* gradient)
{
    constexpr double LEAST_PRIOR_WEIGHT = 1e-9;

    double energy = _work->evaluate(x, gradient);
    // With a negligible weight the prior's mean and matrix are not touched at all.
    if (_priorWeight > LEAST_PRIOR_WEIGHT) {
        const Eigen::VectorXd deviation = Eigen::Map<const Eigen::VectorXd>(x, n) - _priorMean;
        const Eigen::VectorXd pull = _priorWeight * (_priorMatrix * deviation);
        // The prior is w d'Md with gradient 2w Md, which holds for a symmetric M: w = 2, d = 3, M
        // = 1 give 18 and 12.
        energy += deviation.dot(pull);
        Eigen::Map<Eigen::VectorXd>(gradient, n) += 2 * pull;
    }
    return energy;
}

template <typename Work>
void FastVitruvianEnergyFunction<Work>::setData(const Mesh& model, const BasicMesh& observed)
{
    const std::vector<Bone>& bones = model.skeleton->bones;
    typename Work::Problem problem;
    for (const Bone& bone : bones) {
        problem.parents.push_back(bone.parent ? bone.parent->id : -1);
        problem.localPositions.push_back(bone.localPosition);
    }
    problem.pose = model.skeleton->getTransform();

    problem.pointBones = model.vertexBones;
    problem.modelPoints.reserve(model.vertices.size());
    // The points are given as posed by the skeleton's current transforms. Work moves them back
    // into their bones by problem.pose, so both must describe the same pose.
    for (size_t k = 0; k < model.vertices.size(); ++k)
        problem.modelPoints.push_back(bones[model.vertexBones[k]].skinningTransform *
                                      model.getPoint(k));
    problem.observedPoints.reserve(observed.vertices.size());
    for (const MeshVertex& vertex : observed.vertices)
        problem.observedPoints.push_back(vertex.position);

    _work.emplace(problem);
    _parameterCount = pose_vector::sizeFor(bones.size());
}

// The template's bodies are in this source file, so each Work in use has to be instantiated here.
template class FastVitruvianEnergyFunction<ErrorFunctionWithGemanMcClureWork>;

} // namespace qel::skeletonization::skeletonizer
