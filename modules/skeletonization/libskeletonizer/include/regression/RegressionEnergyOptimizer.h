#pragma once

#include "clusterization/MeanShiftClustersFinder.h"
#include "filters/AbstractSkeletonFilter.h"
#include "regression/BasicEnergyOptimizer.h"
#include "regression/LimbChain.h"
#include "regression/UserImage.h"

namespace qel::skeletonization::skeletonizer {

/// A place where a joint of a limb may be. One at the origin stands for "nowhere".
struct ChainCandidate {
    cv::Point3f position; ///< Real-world millimetres.
    int count = 0;        ///< The votes in its cluster.
    float weight = 0;     ///< The density of the votes there.
    int support = 0;      ///< The votes that make up that density.
};

/// Finds a limb as a whole: takes a candidate or two for each joint, and tries every combination
/// against the votes, the previous frame, the lengths of the bones and the user's image. With so
/// few combinations it works out each cost where it is needed, and leaves the tables empty.
class RegressionEnergyOptimizer : public BasicEnergyOptimizer<Vote> {
public:
    using Finder = utils::clusterization::MeanShiftCubicClustersFinder<cv::Point3f>;

    /// One user in one frame.
    struct Evidence {
        const Skeleton& skeleton;
        const UserImage& image;
        VoteClouds& clouds;           ///< Each search leaves its start in the cloud, as a vote.
        const VotedJoints& previous;  ///< Where each joint was last found with confidence.
        const VotedJoints& predicted; ///< Where it is expected now, if that was one frame ago.
    };

    /// Both are borrowed. `filter`, which may be null, corrects an arm before it is scored.
    RegressionEnergyOptimizer(Finder& finder, AbstractSkeletonFilter* filter)
        : _finder(finder), _filter(filter)
    {}

    /// One candidate for each joint. Beyond a segment that the image contradicts, their count is 0.
    std::vector<ChainCandidate> findChain(const LimbChain& chain, const Evidence& evidence);

    /// 0 for a well-supported joint that has not moved from `previous`, up to 1.
    static float unaryCost(StatisticsJoint joint, const cv::Point3f& point,
                           const cv::Point3f& previous, float weight, int support);
    /// 0 for a segment of the expected length that lies on the user.
    static float pairwiseCost(const UserImage& image, const cv::Point3f& a, const cv::Point3f& b,
                              float expectedLength);

    /// The first segment that the image contradicts, or the number of points if there is none.
    /// `tolerance` is how many millimetres a limb may float in front of the surface seen.
    static int checkChain(const UserImage& image, const std::vector<cv::Point3f>& points,
                          const LimbChain& chain, float tolerance);
    static bool hasDepthSupport(const UserImage& image, const cv::Point3f& point,
                                const LimbChain& chain, float tolerance);

private:
    /// For each joint, the index of one of its candidates.
    using Labels = std::array<size_t, LimbChain::ARM_JOINTS>;

    struct ChainSolution {
        double total;
        Labels labels;
        std::vector<cv::Point3f> points; ///< As they were scored.
    };

    void prepareCandidates(const LimbChain& chain, const Evidence& evidence);
    ChainSolution score(const LimbChain& chain, const Labels& labels, const Evidence& evidence);
    bool advance(Labels& labels) const;
    std::vector<ChainCandidate> candidatesOf(const Labels& labels) const;
    std::vector<cv::Point3f> positionsOf(const Labels& labels) const;

    Finder& _finder;
    AbstractSkeletonFilter* _filter;

    // The chain in hand.
    std::vector<std::vector<ChainCandidate>> _candidates; ///< By joint.
    std::vector<ChainSolution> _solutions;
};

} // namespace qel::skeletonization::skeletonizer
