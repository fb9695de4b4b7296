#pragma once

#include "poseoptimization/energy/EnergyTerm.h"

#include <optional>

namespace qel::skeletonization::skeletonizer::poseoptimization {

/// The joint-cloud term, which pulls every joint towards its votes.
///
/// The E step gives each vote its probability of being an inlier and sums the votes up, so that an
/// evaluation costs the same however many there are. A second part holds each bone near its last
/// fitted angles, the more loosely the farther its joint has moved since the E step.
class EnergyFunction final : public EnergyTerm {
public:
    EnergyFunction(std::shared_ptr<FrameData> frameData, std::shared_ptr<Skeleton> skeleton,
                   std::shared_ptr<SkeletonParameterization> parameterization);

    /// Also lifts all locks and restores the default bounds.
    void update(Skeleton& skeleton, const FrameData& frameData) override;

    /// Counts the joints of locked bones too, and holds each bone by its own joint's successor.
    void getValue(const double* x, unsigned n, double* value) override;
    void getGradient(const double* x, unsigned n, double* gradient) override;
    /// The pull of the votes alone.
    double getCurrentValue() override;
    Eigen::Vector3d get_dQ_dX(int bone) override;

    // These two weigh the votes by `_pointDensities`, for which there is no source yet.

    /// The variance of the votes around the joint of bone `index` + 1.
    void getOptimalParameter(const double* x, int index, double* result) override;
    void updateFromDensities();

private:
    /// Weighted votes, reduced to what their squared distances from any point depend on.
    struct Moments {
        double weightSum = 0;
        Eigen::Vector3d positionSum = Eigen::Vector3d::Zero();
        double squaredNormSum = 0;

        void add(const Eigen::Vector3d& vote, double weight);
        /// Half the weighted sum of squared distances, and its derivative.
        double cost(const Eigen::Vector3d& joint) const;
        Eigen::Vector3d slope(const Eigen::Vector3d& joint) const;
    };

    double evaluate(double* gradient) const override;
    double smoothness(const Bone& bone, IndexRange held, const double* x, double* gradient) const;

    void rememberStartParameters();
    void weighVotes(Bone& joint);
    std::vector<double> densityWeights(const Bone& joint) const;
    const VoteCloud& votesFor(const Bone& joint) const;

    // By the id of the bone that starts at the joint, as of the last E step.
    std::vector<Moments> _moments;
    std::vector<Eigen::Vector3d> _positions;
    std::vector<std::vector<double>> _pointDensities; ///< One for each vote.

    /// By full index: the last fitted values, of the parameters that this user has had fitted.
    std::array<std::optional<double>, MAX_PARAMETERS> _startParameters;
};

} // namespace qel::skeletonization::skeletonizer::poseoptimization
