#include "vitruvian/ErrorFunctionWithGemanMcClureWork.h"

#include "vitruvian/VitruvianSkeleton.h"

#include <stdexcept>

namespace qel::skeletonization::skeletonizer {
namespace {

constexpr double SIGMA_SQUARED = 100 * 100;

/// Carries the derivative of E by the entries of a rotation matrix R over to the quaternion
/// q = (w, v) that it comes from, where R = M / |q|^2 and M = (w^2 - v.v) I + 2 v v' + 2 w [v]x.
Eigen::Vector4d byQuaternion(const Eigen::Matrix3d& byRotation, const Eigen::Quaterniond& q)
{
    const Eigen::Matrix3d& B = byRotation;
    const Eigen::Vector3d v = q.vec();
    const Eigen::Vector3d skew(B(2, 1) - B(1, 2), B(0, 2) - B(2, 0), B(1, 0) - B(0, 1));
    Eigen::Vector4d throughM;
    throughM << 2 * (q.w() * B.trace() + v.dot(skew)),
        2 * ((B + B.transpose()) * v - B.trace() * v + q.w() * skew);

    // M is quadratic in q, so the division by |q|^2 removes just the part along q.
    const Eigen::Vector4d along(q.w(), q.x(), q.y(), q.z());
    return (throughM - along * (along.dot(throughM) / q.squaredNorm())) / q.squaredNorm();
}

} // namespace

ErrorFunctionWithGemanMcClureWork::ErrorFunctionWithGemanMcClureWork(const Problem& problem)
{
    const size_t boneCount = problem.parents.size();
    const size_t pairCount = problem.modelPoints.size();
    if (problem.localPositions.size() != boneCount ||
        problem.pose.size() != pose_vector::sizeFor(boneCount) ||
        problem.pointBones.size() != pairCount || problem.observedPoints.size() != pairCount)
        throw std::invalid_argument("The lists of a Vitruvian fit differ in length");

    for (size_t bone = 0; bone < boneCount; ++bone)
        _links.push_back({problem.parents[bone], problem.localPositions[bone], {}});
    poseLinks(problem.pose.data());

    std::vector<Eigen::Affine3d> intoBone;
    for (const Link& link : _links)
        intoBone.push_back(link.global.inverse());
    for (size_t k = 0; k < pairCount; ++k) {
        const int bone = problem.pointBones[k];
        _links[bone].pairs.push_back(
            {intoBone[bone] * problem.modelPoints[k], problem.observedPoints[k]});
    }
}

double ErrorFunctionWithGemanMcClureWork::evaluate(const double* pose, double* gradient)
{
    poseLinks(pose);
    double energy = 0;
    for (Link& link : _links)
        energy += measurePairs(link);
    if (gradient)
        propagatePulls(pose, gradient);
    return energy;
}

void ErrorFunctionWithGemanMcClureWork::poseLinks(const double* pose)
{
    Link& root = _links.front();
    root.global = boneTransform(pose_vector::position(pose), pose_vector::rotation(pose, 0),
                                pose[pose_vector::SCALE]);
    for (size_t bone = 1; bone < _links.size(); ++bone) {
        Link& link = _links[bone];
        link.local = boneTransform(link.localPosition, pose_vector::rotation(pose, bone), 1);
        link.global = _links[link.parent].global * link.local;
    }
}

/// The energy of one bone's own pairs. Sets the bone's pull to theirs.
double ErrorFunctionWithGemanMcClureWork::measurePairs(Link& link)
{
    const Eigen::Matrix3d linear = link.global.linear();
    const Eigen::Vector3d translation = link.global.translation();
    Eigen::Matrix3d byLinear = Eigen::Matrix3d::Zero();
    Eigen::Vector3d byTranslation = Eigen::Vector3d::Zero();
    double closeness = 0;
    for (const Pair& pair : link.pairs) {
        const Eigen::Vector3d residual = linear * pair.model + translation - pair.observed;
        const double inverse = 1 / (SIGMA_SQUARED + residual.squaredNorm());
        const Eigen::Vector3d force = inverse * inverse * residual;
        closeness += inverse;
        byLinear.noalias() += force * pair.model.transpose();
        byTranslation += force;
    }
    link.pull << byLinear, byTranslation;
    link.pull *= 2 * SIGMA_SQUARED;
    return link.pairs.size() - SIGMA_SQUARED * closeness;
}

/// The chain rule, from the leaves to the root: as global = parent * local, a bone's pull acts on
/// its own rotation and adds to its parent's pull.
void ErrorFunctionWithGemanMcClureWork::propagatePulls(const double* pose, double* gradient)
{
    Eigen::Map<Eigen::VectorXd> result(gradient, pose_vector::sizeFor(_links.size()));
    const auto setRotation = [&](size_t bone, const Eigen::Matrix3d& byRotation) {
        result.segment<4>(pose_vector::rotationIndex(bone)) =
            byQuaternion(byRotation, pose_vector::rotation(pose, bone));
    };

    for (size_t bone = _links.size() - 1; bone > 0; --bone) {
        const Link& link = _links[bone];
        Link& parent = _links[link.parent];
        setRotation(bone, parent.global.linear().transpose() * link.pull.leftCols<3>());
        parent.pull += link.pull * link.local.matrix().transpose();
    }

    const Eigen::Matrix3d byLinear = _links.front().pull.leftCols<3>();
    const Eigen::Matrix3d rotation = pose_vector::rotation(pose, 0).normalized().toRotationMatrix();
    setRotation(0, pose[pose_vector::SCALE] * byLinear);
    result[pose_vector::SCALE] = byLinear.cwiseProduct(rotation).sum();
    result.segment<3>(pose_vector::POSITION) = _links.front().pull.col(3);
}

} // namespace qel::skeletonization::skeletonizer
