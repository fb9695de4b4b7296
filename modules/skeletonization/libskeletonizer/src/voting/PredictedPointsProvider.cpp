/*
 * Lets a forest vote for the positions of the joints. The user's mask is sampled into pixels, a
 * tree sends them to its leaves, and the offsets stored there turn each pixel's real-world point
 * into weighted votes, gathered in one cloud per joint. The previous pose discards or diverts
 * implausible votes. The steps pass pixels and leaves along in members that are overwritten from
 * tree to tree, so the order in predict() matters. The random tree variant differs in giving each
 * tree only a share of the pixels.
 */
#include "voting/PredictedPointsProvider.h"

#include "normalization/Sampling.h"
#include "skeletonizer/UserSamples.h"
#include "voting/PreviousPose.h"

#include <cassert>

namespace qel::skeletonization::skeletonizer {
namespace {

using classification::bodyclassifier::Pixel;
using utils::ni::CoordConverter;
using utils::normalization::DepthMapNormalizer;

constexpr size_t USUAL_FAR_VOTE_COUNT = 500;

/// Offsets were learned on bodies of the mean height, and those to the limbs grow with the user.
bool growsWithUser(int joint)
{
    // Depends on the order of the enumerators: moving a joint across STAT_WAIST changes whether
    // its offsets are scaled.
    return joint > STAT_WAIST && joint != STAT_COLLAR;
}

/// Whether far pixels count for more. Not so on the arms, which often reach towards the camera.
bool isWeightedByDepth(int joint)
{
    switch (joint) {
    case STAT_ELBOW_A:
    case STAT_ELBOW_B:
    case STAT_WRIST_A:
    case STAT_WRIST_B:
    case STAT_HAND_A:
    case STAT_HAND_B:
    case STAT_SPARE_WRIST_A:
    case STAT_SPARE_WRIST_B:
        return false;
    default:
        return true;
    }
}

/// Votes far from where a joint is expected count only if they overwhelm those near it.
void settleFarVotes(VoteCloud& farVotes, VoteCloud& cloud)
{
    constexpr size_t OVERWHELMING_RATIO = 5;
    // With 10 near votes, 50 far ones are dropped but 51 are let in. If there are no near votes, a
    // single far one is enough, so a joint that has jumped can still be found.
    if (OVERWHELMING_RATIO * cloud.size() < farVotes.size())
        cloud.insert(cloud.end(), farVotes.begin(), farVotes.end());
    farVotes.clear();
}

// The two clouds must differ, because the loop would otherwise append to the vector it is walking.
void adoptSpareVotes(VoteClouds& clouds, StatisticsJoint spare, StatisticsJoint wrist,
                     const PreviousPose& previous)
{
    for (const Vote& vote : clouds[spare]) {
        if (previous.isOnForearm(vote.point, wrist))
            clouds[wrist].push_back(vote);
    }
}

} // namespace

// The normalizer and the converter come as plain pointers and are dereferenced for each tree, so
// they must outlive the provider.
BasicPredictedPointsProvider::BasicPredictedPointsProvider(const DepthMapNormalizer* normalizer,
                                                           const CoordConverter* coordConverter,
                                                           std::shared_ptr<TableForest> forest,
                                                           ForestStatistics statistics, float scale)
    : _forest(std::move(forest)),
      _step(utils::normalization::roundedStep(scale)),
      _normalizer(normalizer),
      _coordConverter(coordConverter),
      _statistics(std::move(statistics))
{
    _pixelList.reserve(USUAL_SAMPLE_COUNT);
    _farHeadVotes.reserve(USUAL_FAR_VOTE_COUNT);
    _farNeckVotes.reserve(USUAL_FAR_VOTE_COUNT);
}

void BasicPredictedPointsProvider::predict(const cv::Mat& image, const cv::Mat& mask,
                                           VoteClouds& clouds)
{
    // The previous skeleton has to be set before the call, since accumulateVotes() dereferences
    // it.
    assert(skeleton);
    _image = image;
    preparePrediction(image, mask);
    // The votes of a tree must be gathered before the next one is evaluated, which overwrites the
    // leaves.
    for (int tree = 0; tree < _forest->treeCount(); ++tree) {
        evaluateTree(tree);
        accumulateVotes(tree, clouds);
    }
}

void BasicPredictedPointsProvider::preparePrediction(const cv::Mat&, const cv::Mat& mask)
{
    sampleMask(mask, _step, _pixelList);
    _pointsCount = static_cast<int>(_pixelList.size());
}

void BasicPredictedPointsProvider::evaluateTree(int tree)
{
    _forest->tree(tree).evaluateLeafIndices(_image, _pixelList, _leaves);
}

void BasicPredictedPointsProvider::accumulateVotes(int tree, VoteClouds& clouds)
{
    const TreeStatistics& statistics = *_statistics[tree];
    const PreviousPose previous(*skeleton);
    const auto depthScale = static_cast<float>(_normalizer->depthScale);
    // A depth scale of 0.8 stretches the growing offsets by 1.25. One of zero or less leaves them
    // as learned.
    const float bodyScale = depthScale > 0 ? 1 / depthScale : 1;

    // Point i is paired with leaf i below, so the points must come in the order of the pixel list
    // that the tree was evaluated on.
    locatePixels(_pixelList, _image, *_normalizer, *_coordConverter, _points);
    for (size_t i = 0; i < _points.size(); ++i) {
        const cv::Point3f pixel = _points[i];
        // A body covers fewer pixels the further away it is. To make up for that, a pixel at twice
        // the depth weighs eight times as much.
        const float depthWeight = pixel.z * pixel.z * pixel.z;

        for (const auto& [dx, dy, dz, joint, weight] : statistics.leafVotes(_leaves[i])) {
            // The test is made for each vote, so a pixel refused for one joint still counts for
            // others.
            if (previous.isOnOppositeLimb(pixel, joint))
                continue;
            // Offsets run from the joint to the pixel and are therefore subtracted: a pixel at x =
            // 300 with dx = 100 and a body scale of 1.25 votes for x = 175.
            const Vote vote{pixel -
                                cv::Point3f(dx, dy, dz) * (growsWithUser(joint) ? bodyScale : 1),
                            isWeightedByDepth(joint) ? weight * depthWeight : weight};

            // These votes keep their weight but all land on the one expected neck. Without an
            // expected neck they go to their own cloud by the last branch.
            if (joint == STAT_NECK_SUBSTITUTE && previous.neckSubstitute())
                clouds[STAT_NECK].push_back({*previous.neckSubstitute(), vote.weight});
            else if (joint == STAT_NECK && previous.isFarFromNeck(vote.point))
                _farNeckVotes.push_back(vote);
            else if (joint == STAT_HEAD && previous.isFarFromHead(vote.point))
                _farHeadVotes.push_back(vote);
            else
                clouds[joint].push_back(vote);
        }
    }

    // Settled only after the last pixel, because the totals are compared. The near votes include
    // those of earlier trees.
    settleFarVotes(_farNeckVotes, clouds[STAT_NECK]);
    settleFarVotes(_farHeadVotes, clouds[STAT_HEAD]);
    if (statistics.jointCount() > STAT_SPARE_WRIST_A) {
        adoptSpareVotes(clouds, STAT_SPARE_WRIST_B, STAT_WRIST_B, previous);
        adoptSpareVotes(clouds, STAT_SPARE_WRIST_A, STAT_WRIST_A, previous);
    }
}

RandomTreePredictedPointsProvider::RandomTreePredictedPointsProvider(
    const DepthMapNormalizer* normalizer, const CoordConverter* coordConverter,
    std::shared_ptr<TableForest> forest, ForestStatistics statistics, float scale)
    : BasicPredictedPointsProvider(normalizer, coordConverter, std::move(forest),
                                   std::move(statistics), scale),
      _treePixelLists(_forest->treeCount())
{
    for (PixelList& pixels : _treePixelLists)
        pixels.reserve(USUAL_SAMPLE_COUNT);
}

// Deals the sampled pixels out by grid column, so each goes to exactly one tree. With three trees,
// columns 0, 3 and 6 go to tree 0.
void RandomTreePredictedPointsProvider::preparePrediction(const cv::Mat& image, const cv::Mat& mask)
{
    _pointsCount = 0;
    // With no trees the remainder below would divide by zero.
    if (_treePixelLists.empty())
        return;
    for (PixelList& pixels : _treePixelLists)
        pixels.clear();
    const int step = sampleMask(mask, _step, _pixelList);
    for (const Pixel pixel : _pixelList) {
        // Divides by the step that sampleMask() reports, to number the sampled columns 0, 1, 2 and
        // so on. At a step of 4, a pixel 8 columns past the border is in grid column 2.
        const int gridColumn = (pixel.column - utils::normalization::PROBE_BORDER) / step;
        _treePixelLists[gridColumn % _treePixelLists.size()].push_back(pixel);
    }
    _pointsCount = static_cast<int>(_pixelList.size());
    _forest->prepareRowOffsets(image);
}

void RandomTreePredictedPointsProvider::evaluateTree(int tree)
{
    // accumulateVotes() takes its pixels from this member, so it has to hold the share of this
    // tree for points and leaves to match.
    _pixelList = _treePixelLists[tree];
    _forest->preparePixels(_pixelList, _image, tree);
    _forest->tree(tree).evaluatePreparedLeafIndices(_pixelList, _leaves);
}

} // namespace qel::skeletonization::skeletonizer
