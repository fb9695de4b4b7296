#pragma once

#include "filters/PerUser.h"
#include "poseoptimization/PoseOptimizationFramework.h"
#include "regression/RegressionEnergyOptimizer.h"
#include "voting/VotingSkeletonizer.h"

namespace qel::skeletonization::skeletonizer {

/// The main skeletonizer. The user's pixels vote for joints; each joint of the trunk is the mode of
/// its votes nearest to where it is expected, and each limb is the best chain through the modes of
/// its joints.
class RegressionSkeletonizer : public VotingSkeletonizer {
public:
    /// Throws a plain character string if `parameters` has no statistics or no provider.
    explicit RegressionSkeletonizer(const RegressionParameters& parameters);
    /// With the pose step, which the child "PoseOptimization" of `section` sets up for the users
    /// 1 to `POSED_USERS`; its model file lies in `directory`.
    RegressionSkeletonizer(const RegressionParameters& parameters, const std::string& directory,
                           const utils::io::JsonNode& section);

    static constexpr int POSED_USERS = 6;

    void reset() override;
    void prepare(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user) override;

protected:
    void findJoints() override;
    /// Filters the joints, then takes the orientations of a model fitted to them.
    void filterJoints() override;

    /// Enters a measured joint and judges its confidence by the `count` of the votes for it.
    void setJoint(const cv::Point3f& position, int count, StatisticsJoint joint);

private:
    /// What is remembered of a user beyond their record.
    struct History {
        VotedJoints previousJoints{}; ///< Where each was last found with confidence.
        std::array<LimbChain, LIMB_CHAINS.size()> chains = LIMB_CHAINS;
    };

    void loseAllJoints();
    VotedJoints predictJoints(History& history) const;
    void findTrunk(const VotedJoints& predicted);
    void findLimbs(History& history, const VotedJoints& predicted);
    void updateChainLengths(History& history) const;
    void addMirroredShoulderVotes(const VotedJoints& predicted, const UserImage& image);
    void flagCrossedWrists();
    void fitPose();

    utils::clusterization::CubicClustersFinder<cv::Point3f> _cubicFinder;
    RegressionEnergyOptimizer::Finder _meanShiftCubicFinder;
    RegressionEnergyOptimizer _energyOptimizer;
    PerUser<History> _histories;
    /// By user id minus 1; empty without the pose step.
    poseoptimization::PoseFrameworkMaps _poseFrameworks;
    /// The filtered joints that the model is fitted to, one at most in each cloud.
    VoteClouds _poseClouds;
};

} // namespace qel::skeletonization::skeletonizer
