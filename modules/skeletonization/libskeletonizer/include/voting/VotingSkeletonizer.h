#pragma once

#include "voting/RegressionParameters.h"

namespace qel::skeletonization::skeletonizer {

/// The first half of every skeletonizer that finds joints in clouds of votes: it scales the user to
/// the forest's body height and collects the votes.
class VotingSkeletonizer : public BasicSkeletonizer {
protected:
    /// The texts that the constructor throws, as plain character strings.
    struct Complaints {
        const char* noStatistics;
        const char* noProvider;
    };

    /// One without parts, which finds no user.
    VotingSkeletonizer() : BasicSkeletonizer({}) {}
    /// Also throws what `checkStatistics` does.
    VotingSkeletonizer(RegressionParameters parameters, const Complaints& complaints);

    /// Also fills `_normalizedFullDepth`. Without a normaliser it complains and finds no user.
    void normalize() override;
    /// Fills `_clouds`, in which no joint's vote weighs more than 1.
    void classifyPixels() override;

    /// Empties the clouds; false if there is no user to vote.
    bool beginVoting();

    RegressionParameters _parameters;
    /// `_normalizer` as what it has to be; null if it is not.
    utils::normalization::DepthMapNormalizer* _depthNormalizer = nullptr;

    // The frame in hand.
    VoteClouds _clouds;
    int _pointsCount = 0; ///< The pixels that voted.
    int _treeCount = 1;   ///< The trees that each of them voted through.

private:
    double depthScaleFor(float height) const;

    cv::Mat _paddedDepth; ///< `_normalizedDepth` with the probe border.
};

} // namespace qel::skeletonization::skeletonizer
