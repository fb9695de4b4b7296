/*
 * Picks one tree of the forest for each user by the angle at which they stand, and lets their
 * pixels vote through that tree alone. The angle comes from the record as it stands before the
 * frame is processed, so the tree is settled before the base class's `process` runs. Choices are
 * kept by user id and hold until another tree is clearly better.
 */
#include "angle/AngleSkeletonizer.h"

#include "normalization/Sampling.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace qel::skeletonization::skeletonizer {
namespace {

/// Lets the real-world `pixel` cast, for each joint, the heaviest of its leaf's votes.
void castHeaviestVotes(const cv::Point3f& pixel, TreeStatistics::Votes votes, VoteClouds& clouds)
{
    std::array<const statStruct<short>*, STAT_SPARE_WRIST_A + 1> heaviest{};
    for (const statStruct<short>& vote : votes) {
        // Of equally heavy votes the first wins.
        if (!heaviest[vote.joint] || vote.weight > heaviest[vote.joint]->weight)
            heaviest[vote.joint] = &vote;
    }
    for (const statStruct<short>& vote : votes) {
        // Comparing addresses lets one vote per joint through. A joint whose heaviest vote is
        // negative gets none.
        if (&vote == heaviest[vote.joint] && vote.weight >= 0)
            clouds[vote.joint].push_back(
                {pixel - cv::Point3f(vote.dx, vote.dy, vote.dz), vote.weight});
    }
}

} // namespace

AngleSkeletonizer::AngleSkeletonizer(const AngleSkeletonizerParameters& parameters)
    : RegressionSkeletonizer(parameters),
      _angleProvider(parameters.angleProvider),
      _treeAngles(parameters.treeAngles),
      _angleDelta(static_cast<float>(parameters.angleDelta))
{
    assert(_angleProvider);
    // An entry's index is also its tree's index, so a surplus entry could select a tree that does
    // not exist. Fewer entries are allowed.
    if (_treeAngles.size() > static_cast<size_t>(_parameters.forest->treeCount()))
        throw std::runtime_error(
            "\"treesAngleParameters\" has more entries than the forest has trees");
}

void AngleSkeletonizer::process(const cv::Mat& depth, const cv::Mat& userMask, const UserPtr& user)
{
    // Comes first, because finding and storing the tree both go by `_currentUserId`.
    selectCurrentUser();
    if (_angleProvider->canCompute(*getSkeleton()))
        setUserTree(findBestTree(computeAngle()));
    RegressionSkeletonizer::process(depth, userMask, user);
}

void AngleSkeletonizer::selectCurrentUser()
{
    _currentUserId = getSkeleton()->userId;
    // A fresh record must not inherit the tree chosen earlier under the same id.
    if (getSkeleton()->fresh)
        _userTreeIndices.erase(_currentUserId);
}

int AngleSkeletonizer::getFrontalTreeIndex() const
{
    const auto frontal =
        std::min_element(_treeAngles.begin(), _treeAngles.end(),
                         [](auto& a, auto& b) { return std::abs(a.angle) < std::abs(b.angle); });
    // Without any entries this is 0, the first tree.
    return static_cast<int>(frontal - _treeAngles.begin());
}

int AngleSkeletonizer::getUserTree(int userId) const
{
    const auto chosen = _userTreeIndices.find(userId);
    return chosen == _userTreeIndices.end() ? getFrontalTreeIndex() : chosen->second;
}

void AngleSkeletonizer::setUserTree(int tree)
{
    if (tree != NO_TREE && _currentUserId >= 0 && _currentUserId <= HIGHEST_USER_ID)
        _userTreeIndices[_currentUserId] = tree;
}

int AngleSkeletonizer::findBestTree(float viewAngle) const
{
    const int inUse = getUserTree(_currentUserId);
    int best = NO_TREE;
    float lowestCost = std::numeric_limits<float>::max();
    for (int tree = 0; tree < static_cast<int>(_treeAngles.size()); ++tree) {
        const float away = std::abs(viewAngle - _treeAngles[tree].angle);
        // The tree in use gets a bonus and its rivals a penalty, so that the choice does not
        // flicker. With a delta of 10, trees at 0 and 45 and the first in use, a view angle of 30
        // costs 20 against 25 and keeps it; 35 costs 25 against 20 and switches.
        const float cost = tree == inUse ? std::max(away - _angleDelta, 0.f) : away + _angleDelta;
        if (cost < lowestCost && cost <= _treeAngles[tree].range) {
            lowestCost = cost;
            best = tree;
        }
    }
    return best;
}

void AngleSkeletonizer::classifyPixels()
{
    if (!beginVoting())
        return;
    _samples.take(_normalizedDepth, _mask, utils::normalization::truncatedStep(_scale),
                  *_normalizer, *_coordConverter);
    _pointsCount = static_cast<int>(_samples.pixels.size());

    const int tree = getUserTree(_currentUserId);
    _parameters.forest->tree(tree).evaluateLeafIndices(_samples.paddedDepth, _samples.pixels,
                                                       _leaves);
    // Leaf indices mean something only in the statistics of the tree that gave them.
    const TreeStatistics& statistics = *_parameters.statistics[tree];
    for (size_t i = 0; i < _leaves.size(); ++i)
        castHeaviestVotes(_samples.points[i], statistics.leafVotes(_leaves[i]), _clouds);
}

} // namespace qel::skeletonization::skeletonizer
