#pragma once

#include <Eigen/Geometry>

#include <vector>

namespace qel::skeletonization::skeletonizer {

/// The robust distance between posed model points and their observed partners,
///
///     E(pose) = sum of r^2 / (r^2 + sigma^2),  with r the distance of a pair and sigma 100 mm,
///
/// so that a wrong match costs 1 at most and hardly pulls.
class ErrorFunctionWithGemanMcClureWork {
public:
    /// Lengths are millimetres in the model frame.
    struct Problem {
        // By bone.
        std::vector<int> parents; ///< -1 for bone 0, the root; otherwise below the bone's own id.
        std::vector<Eigen::Vector3d> localPositions;

        Eigen::VectorXd pose; ///< The one in which the model points are given.

        // By pair.
        std::vector<Eigen::Vector3d> modelPoints;
        std::vector<int> pointBones;
        std::vector<Eigen::Vector3d> observedPoints;
    };

    /// Throws `std::invalid_argument` if the sizes disagree.
    explicit ErrorFunctionWithGemanMcClureWork(const Problem& problem);

    /// E at a pose vector. Writes its derivatives to `gradient` unless that is null.
    double evaluate(const double* pose, double* gradient);

private:
    struct Pair {
        Eigen::Vector3d model; ///< In its bone's frame.
        Eigen::Vector3d observed;
    };

    struct Link {
        int parent;
        Eigen::Vector3d localPosition;
        std::vector<Pair> pairs;

        // For the pose in hand.
        Eigen::Affine3d local = Eigen::Affine3d::Identity();
        Eigen::Affine3d global = Eigen::Affine3d::Identity();
        /// The derivative of E by each entry of `global`.
        Eigen::Matrix<double, 3, 4> pull = Eigen::Matrix<double, 3, 4>::Zero();
    };

    void poseLinks(const double* pose);
    static double measurePairs(Link& link);
    void propagatePulls(const double* pose, double* gradient);

    std::vector<Link> _links; ///< By bone.
};

} // namespace qel::skeletonization::skeletonizer
