/*
 * Picks a position for each joint of one arm or leg by choosing among the modes of the joints'
 * vote clouds. `findChain` fills `_candidates`, scores every combination of them into
 * `_solutions`, sorts these by cost and then tests them against the depth image. Labels are
 * indices into `_candidates`, and both members are overwritten for each chain, so the helpers that
 * take labels work only after `prepareCandidates` has run for that same chain. Joints past a break
 * in the limb keep their position but lose their vote count, which tells the caller not to rely on
 * them.
 */
#include "regression/RegressionEnergyOptimizer.h"

#include "regression/JointTuning.h"

#include <algorithm>

namespace qel::skeletonization::skeletonizer {
namespace {

/// The cost of a joint that is nowhere, and of a segment that ends there.
constexpr float COST_OF_NOWHERE = 1;

// An all-zero point stands for a joint that was not found, so a depth of zero or below counts as
// nowhere.
bool isSomewhere(const cv::Point3f& point)
{
    constexpr double NEAREST_MM = 0.00001;
    return point.z >= NEAREST_MM;
}

// Sums the votes around the mode, with nearer ones counting by the kernel, and separately counts
// them unweighted as `support`.
ChainCandidate weighCluster(const utils::clusterization::Cluster& cluster, const VoteCloud& cloud,
                            double bandwidth)
{
    const utils::clusterization::GaussianParzenKernel kernel;
    const auto squaredWidth = static_cast<float>(bandwidth * bandwidth);

    ChainCandidate candidate{cluster.center, cluster.pointsCount};
    for (const auto& [point, weight] : cloud) {
        const float squared = utils::clusterization::squaredDistance(point, cluster.center);
        // The strict test keeps the kernel's argument below 1. With a bandwidth of 200, a vote 100
        // mm away gives 10000 / 40000 = 0.25.
        if (squared < squaredWidth) {
            candidate.weight += weight * kernel(squared / squaredWidth);
            ++candidate.support;
        }
    }
    return candidate;
}

/// A leg must be backed by the image all the way; only its last third is not looked at. An arm may
/// lack that at its ends, as long as it mostly stays on the silhouette.
bool isConsistent(const UserImage& image, const cv::Point3f& from, const cv::Point3f& to,
                  const LimbChain& chain, float tolerance)
{
    constexpr float STEPS = 9;
    constexpr int ARM_SAMPLES = 10;
    constexpr int LEG_SAMPLES = 7;
    constexpr int MOST_SAMPLES_OFF_SILHOUETTE = 3;

    bool seen = false, interrupted = false;
    int offSilhouette = 0;
    // An arm is sampled from 0/9 to 9/9, both ends included; a leg stops at 6/9.
    for (int sample = 0; sample < (chain.isArm() ? ARM_SAMPLES : LEG_SAMPLES); ++sample) {
        const cv::Point3f point = from + sample / STEPS * (to - from);
        if (RegressionEnergyOptimizer::hasDepthSupport(image, point, chain, tolerance)) {
            if (interrupted)
                return false;
            seen = true;
        } else if (chain.isArm()) {
            // Supported samples of an arm must form a single run: a gap after the first one sets
            // this, and any later support then rejects the segment. A gap before the first is
            // harmless.
            interrupted = seen;
            offSilhouette += !image.isOnSilhouette(point);
        } else {
            return false;
        }
    }
    return offSilhouette <= MOST_SAMPLES_OFF_SILHOUETTE;
}

} // namespace

std::vector<ChainCandidate> RegressionEnergyOptimizer::findChain(const LimbChain& chain,
                                                                 const Evidence& evidence)
{
    constexpr float ARM_TOLERANCE_MM = 50;
    constexpr float LEG_TOLERANCE_MM = 150;
    constexpr int FOREARM_SEGMENT = 1;

    prepareCandidates(chain, evidence);
    _solutions.clear();
    // All-zero labels are the first combination, so each joint needs at least one candidate before
    // scoring starts.
    Labels labels{};
    do
        _solutions.push_back(score(chain, labels, evidence));
    while (advance(labels));
    // Equal costs keep the order of enumeration, so the finder's earlier clusters win a tie.
    std::stable_sort(_solutions.begin(), _solutions.end(),
                     [](const auto& a, const auto& b) { return a.total < b.total; });

    if (chain.isArm()) {
        // Takes the cheapest arm whose two long bones both pass; a break between wrist and hand,
        // segment 2, is accepted. The test uses the solution's points, which may be filtered, but
        // the candidates returned hold the measured positions.
        for (const ChainSolution& solution : _solutions) {
            if (checkChain(evidence.image, solution.points, chain, ARM_TOLERANCE_MM) >
                FOREARM_SEGMENT)
                return candidatesOf(solution.labels);
        }
    }

    const Labels& best = _solutions.front().labels;
    std::vector<ChainCandidate> result = candidatesOf(best);
    const int broken = checkChain(evidence.image, positionsOf(best), chain,
                                  chain.isArm() ? ARM_TOLERANCE_MM : LEG_TOLERANCE_MM);
    // A break in segment 1 of a leg leaves hip and knee alone and clears the ankle's count. For an
    // unbroken chain `broken` equals the chain's size, and nothing is cleared.
    for (int k = broken + 1; k < chain.size; ++k)
        result[k].count = 0;
    return result;
}

void RegressionEnergyOptimizer::prepareCandidates(const LimbChain& chain, const Evidence& evidence)
{
    _candidates.resize(chain.size);
    for (int k = 0; k < chain.size; ++k) {
        const StatisticsJoint joint = chain.joints[k];
        const JointTuning& tuning = JOINT_TUNING[joint];
        VoteCloud& cloud = evidence.clouds[joint];

        // A shoulder or a hip cannot jump, so it has no rival to the mode that is being followed.
        const int candidateCount = k == 0 ? 1 : 2;
        // The finder is shared with the skeletonizer, which sets its own values, so the settings
        // must be written before each search.
        _finder.settings = {candidateCount, tuning.bandwidth * evidence.image.bodyScale(),
                            tuning.cutoff};
        _candidates[k].clear();
        const cv::Point3f start = searchStart(evidence.predicted[joint], cloud);
        for (const utils::clusterization::Cluster& cluster : _finder.find(cloud, start, 0))
            _candidates[k].push_back(weighCluster(cluster, cloud, tuning.bandwidth));
    }
}

RegressionEnergyOptimizer::ChainSolution RegressionEnergyOptimizer::score(const LimbChain& chain,
                                                                          const Labels& labels,
                                                                          const Evidence& evidence)
{
    const std::vector<cv::Point3f> measured = positionsOf(labels);
    ChainSolution solution{0, labels, measured};
    // Filtered points affect only the joint costs and the later arm check; bone lengths and gaps
    // are judged on the measured points.
    if (chain.isArm() && _filter)
        solution.points = _filter->filterPoints(evidence.skeleton, chain.index, measured);

    for (int k = 0; k < chain.size; ++k) {
        const StatisticsJoint joint = chain.joints[k];
        const ChainCandidate& candidate = _candidates[k][labels[k]];
        const float cost = unaryCost(joint, solution.points[k], evidence.previous[joint],
                                     candidate.weight, candidate.support);
        // The chain's last joint counts in full, the others by `unaryWeight`.
        solution.total += k == chain.size - 1 ? cost : cost * unaryWeight;
    }

    // The two long bones; the step from a wrist to its hand is not scored.
    for (const int k : {0, 1}) {
        solution.total += pairwiseWeight * pairwiseCost(evidence.image, measured[k],
                                                        measured[k + 1], chain.lengths[k]);
    }
    return solution;
}

/// Counts through the combinations with the last joint running fastest; false after the last.
bool RegressionEnergyOptimizer::advance(Labels& labels) const
{
    // With 1, 2 and 2 candidates the labels run 000, 001, 010, 011; the next step wraps them all
    // to zero and returns false.
    for (size_t k = _candidates.size(); k-- > 0;) {
        if (++labels[k] < _candidates[k].size())
            return true;
        labels[k] = 0;
    }
    return false;
}

std::vector<ChainCandidate> RegressionEnergyOptimizer::candidatesOf(const Labels& labels) const
{
    std::vector<ChainCandidate> chosen(_candidates.size());
    for (size_t k = 0; k < chosen.size(); ++k)
        chosen[k] = _candidates[k][labels[k]];
    return chosen;
}

std::vector<cv::Point3f> RegressionEnergyOptimizer::positionsOf(const Labels& labels) const
{
    std::vector<cv::Point3f> positions(_candidates.size());
    for (size_t k = 0; k < positions.size(); ++k)
        positions[k] = _candidates[k][labels[k]].position;
    return positions;
}

// Ranges from 0 to 1. For an elbow, which expects 100 votes, a move of 50 mm, a weight of 33 and a
// support of 75 give 0.4 * 0.25 + 0.2 * 0 + 0.4 * 0.25 = 0.2.
float RegressionEnergyOptimizer::unaryCost(StatisticsJoint joint, const cv::Point3f& point,
                                           const cv::Point3f& previous, float weight, int support)
{
    constexpr double MOTION_COST = 0.4;
    constexpr double WEIGHT_COST = 0.2;
    constexpr double SUPPORT_COST = 0.4;
    constexpr double FULL_MOTION_MM = 200;
    constexpr int VOTES_PER_UNIT_WEIGHT = 3;

    if (!isSomewhere(point))
        return COST_OF_NOWHERE;
    const auto shortfall = [](double value, int expected) {
        return std::max(0.0, 1 - value / expected);
    };
    const int expected = JOINT_TUNING[joint].voteCount;
    // Without a previous position there is no motion to charge for.
    const double motion = previous.z > 0 ? cv::norm(point - previous) / FULL_MOTION_MM : 0;
    return static_cast<float>(MOTION_COST * std::min(1.0, motion) +
                              WEIGHT_COST * shortfall(weight, expected / VOTES_PER_UNIT_WEIGHT) +
                              SUPPORT_COST * shortfall(support, expected));
}

float RegressionEnergyOptimizer::pairwiseCost(const UserImage& image, const cv::Point3f& a,
                                              const cv::Point3f& b, float expectedLength)
{
    constexpr float GAP_COST = 0.4f;
    constexpr float STRETCH_COST = 0.6f;

    if (!isSomewhere(a) || !isSomewhere(b))
        return COST_OF_NOWHERE;
    // The stretch is relative and has no upper limit: 240 mm where 300 are expected adds 0.6 * 0.2
    // = 0.12, but a bone over twice its length adds more than 0.6. The expected length is a
    // divisor and must not be zero.
    const auto stretch = static_cast<float>(std::abs(1 - cv::norm(a - b) / expectedLength));
    return GAP_COST * image.gapShare(a, b) + STRETCH_COST * stretch;
}

// Returns the index of the first segment that fails, which is also the last joint still connected
// to the chain's start, or the number of points if none fails.
int RegressionEnergyOptimizer::checkChain(const UserImage& image,
                                          const std::vector<cv::Point3f>& points,
                                          const LimbChain& chain, float tolerance)
{
    const auto count = static_cast<int>(points.size());
    for (int k = 0; k + 1 < count; ++k) {
        if (!isSomewhere(points[k]) || !isSomewhere(points[k + 1]) ||
            !isConsistent(image, points[k], points[k + 1], chain, tolerance))
            return k;
    }
    return count;
}

// Legs get a smaller search radius than arms, though `findChain` allows them the larger depth
// tolerance.
bool RegressionEnergyOptimizer::hasDepthSupport(const UserImage& image, const cv::Point3f& point,
                                                const LimbChain& chain, float tolerance)
{
    constexpr float ARM_RADIUS_MM = 50;
    constexpr float LEG_RADIUS_MM = 35;
    return image.hasSurfaceAt(point, chain.isArm() ? ARM_RADIUS_MM : LEG_RADIUS_MM, tolerance);
}

} // namespace qel::skeletonization::skeletonizer
