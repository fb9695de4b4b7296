/*
 * Turns one frame into clouds of weighted votes, one cloud per joint. The constructor checks the
 * parameters and sizes the clouds, normalize() scales the depth map to the user's height, and
 * classifyPixels() pads the result and lets the points provider fill the clouds. normalize() has
 * to come first, because classifyPixels() reads the _normalizedDepth and _mask that it leaves in
 * the members.
 */
#include "voting/VotingSkeletonizer.h"

#include "normalization/Sampling.h"
#include "skeletonizer/UserSamples.h"

#include <algorithm>
#include <iostream>

namespace qel::skeletonization::skeletonizer {
namespace {

/// Scales the weights down until none is above 1.
void limitWeights(VoteCloud& cloud)
{
    // Starting at 1 leaves light clouds alone: weights 0.2 and 0.5 keep a factor of 1, while 4 and
    // 2 become 1 and 0.5.
    float heaviest = 1;
    for (const Vote& vote : cloud)
        heaviest = std::max(heaviest, vote.weight);
    const float factor = 1 / heaviest;
    for (Vote& vote : cloud)
        vote.weight *= factor;
}

} // namespace

// The base is initialised first, so it reads parameters.parts before the move. The cast yields
// null for another kind of normalizer, which normalize() then reports.
VotingSkeletonizer::VotingSkeletonizer(RegressionParameters parameters,
                                       const Complaints& complaints)
    : BasicSkeletonizer(parameters.parts),
      _parameters(std::move(parameters)),
      _depthNormalizer(dynamic_cast<utils::normalization::DepthMapNormalizer*>(_normalizer))
{
    if (_parameters.statistics.empty())
        throw complaints.noStatistics;
    if (!_parameters.pointsProvider)
        throw complaints.noProvider;
    checkStatistics(*_parameters.forest, _parameters.statistics);

    _scale = _parameters.scale;
    _clouds.resize(_parameters.statistics.front()->jointCount());
    for (VoteCloud& cloud : _clouds)
        cloud.reserve(USUAL_SAMPLE_COUNT);
}

void VotingSkeletonizer::normalize()
{
    if (!_depthNormalizer) {
        std::clog << "Can not cast DepthMapNormalizer" << std::endl;
        return;
    }
    _depthNormalizer->setDepthScale(depthScaleFor(getSkeleton()->height));

    // A depth of 0 makes the normaliser find the user from the mask.
    const halvane::User user = _user ? *_user : halvane::User();
    const cv::Rect2f box(user.left, user.top, user.right - user.left, user.bottom - user.top);
    const auto depth = static_cast<uint16_t>(utils::ni::truncate(user.Z + 0.5));
    _depthNormalizer->normalize(_depth, _mask, _normalizedDepth, _mask, &_normalizedFullDepth, box,
                                depth);
}

double VotingSkeletonizer::depthScaleFor(float height) const
{
    constexpr double LEAST_KNOWN_HEIGHT = 1e-5;
    // Negated so that a NaN height also gives the neutral scale 1, as an unknown height does.
    if (!(height > LEAST_KNOWN_HEIGHT))
        return 1;
    // Not std::clamp: the configuration may give the bounds in the wrong order.
    return std::max(std::min(_parameters.meanHeight / height, _parameters.maxHeightScale),
                    _parameters.minHeightScale);
}

bool VotingSkeletonizer::beginVoting()
{
    _pointsCount = 0;
    // Emptied before the check for a depth map, so that a frame without one does not keep the
    // previous votes.
    for (VoteCloud& cloud : _clouds)
        cloud.clear();
    return !_normalizedDepth.empty();
}

void VotingSkeletonizer::classifyPixels()
{
    if (!beginVoting())
        return;
    utils::normalization::padForProbes(_normalizedDepth, _paddedDepth);
    BasicPredictedPointsProvider& provider = *_parameters.pointsProvider;
    provider.skeleton = getSkeleton();
    provider.predict(_paddedDepth, _mask, _clouds);
    std::for_each_n(_clouds.begin(), VOTED_JOINT_COUNT, limitWeights);
    _pointsCount = provider.getPointsCount();
    _treeCount = provider.getTreeCount();
}

} // namespace qel::skeletonization::skeletonizer
