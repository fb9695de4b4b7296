/*
 * Condenses each leaf of a trained tree into at most one weighted vote per target joint and writes
 * the votes to the tree's statistics file. `votesOf` collects the offsets from a joint to the
 * leaf's samples, finds their mode and weights it by how many samples lie close to it. `findMode`
 * and `countWithin` work on plain points, so they also serve for choosing the model's vertices.
 */
#include "sample/Votes.h"

#include "BinaryWriter.h"
#include "Parallel.h"
#include "bodyclassifier/ForestStatistics.h"

#include <algorithm>
#include <utility>

namespace qel::sample {
namespace {

using skeletonization::skeletonizer::statisticsFileName;
using skeletonization::skeletonizer::VoteRecord;

float squaredLength(const cv::Point3f& vector)
{
    return vector.dot(vector);
}

/// Of a few of the points, the one with the most neighbours.
cv::Point3f densestOf(const std::vector<cv::Point3f>& points, float radius)
{
    constexpr size_t TRIED = 24;
    cv::Point3f densest;
    int most = 0;
    // The step keeps the tries at 24 or fewer: 10 points are all tried, 100 points are tried in
    // steps of 5, which makes 20.
    for (size_t i = 0; i < points.size(); i += points.size() / TRIED + 1) {
        if (const int neighbours = countWithin(points, points[i], radius); neighbours > most) {
            most = neighbours;
            densest = points[i];
        }
    }
    return densest;
}

/// From the joint to each sample that may vote for it.
std::vector<cv::Point3f> offsetsFrom(const Target& target, const Leaf& leaf,
                                     const std::vector<TrainingImage>& images)
{
    std::vector<cv::Point3f> offsets;
    for (const Sample* sample : leaf) {
        const cv::Point3f offset = sample->point - images[sample->image].truth.joints[target.joint];
        if (squaredLength(offset) <= target.voteReach * target.voteReach &&
            mayVote(sample->bone, target.joint))
            offsets.push_back(offset);
    }
    return offsets;
}

std::vector<VoteRecord> votesOf(const Leaf& leaf, const std::vector<TrainingImage>& images,
                                const Settings& settings)
{
    // The floor of 1 also rejects a joint without offsets when `leastSupport` is 0, so `findMode`
    // never gets an empty list here.
    const float needed = std::max(1.f, settings.leastSupport * leaf.size());
    std::vector<VoteRecord> votes;
    for (uint8_t u = 0; u < TARGETS.size(); ++u) {
        const std::vector<cv::Point3f> offsets = offsetsFrom(TARGETS[u], leaf, images);
        if (offsets.size() < needed)
            continue;
        const cv::Point3f mode = findMode(offsets, settings.voteBandwidth);
        const float supporters = countWithin(offsets, mode, settings.voteRadius);
        if (supporters < needed)
            continue;
        // The conversion rounds to whole millimetres and saturates at the limits of 16 bits.
        const cv::Point3_<int16_t> offset = mode;
        // Cubing favours leaves that agree: full support weighs 1, half support only 0.125.
        const float support = supporters / leaf.size();
        votes.push_back({offset.x, offset.y, offset.z, 0, support * support * support, u, {}});
    }
    return votes;
}

void writeVotes(const std::string& path, const std::vector<std::vector<VoteRecord>>& leaves)
{
    BinaryWriter file(path);
    file.writeInt32(leaves.size());
    // Leaves without votes are left out below, so this must count exactly the blocks that follow.
    file.writeInt32(std::count_if(leaves.begin(), leaves.end(),
                                  [](const auto& votes) { return !votes.empty(); }));
    file.writeInt32(TARGETS.size());
    for (size_t leaf = 0; leaf < leaves.size(); ++leaf) {
        if (leaves[leaf].empty())
            continue;
        file.writeInt32(leaf);
        file.writeInt32(leaves[leaf].size());
        file.write(leaves[leaf]);
    }
    file.close();
}

} // namespace

// Mean shift: from the densest point tried, moves to the Gaussian-weighted mean until a step is
// shorter than 1 or 20 steps are done. `points` must not be empty, or the weights sum to 0 and the
// division gives NaN.
cv::Point3f findMode(const std::vector<cv::Point3f>& points, float bandwidth)
{
    constexpr int MOST_SHIFTS = 20;
    cv::Point3f mode = densestOf(points, bandwidth);
    for (int shift = 0; shift < MOST_SHIFTS; ++shift) {
        cv::Point3f sum;
        float weights = 0;
        for (const cv::Point3f& point : points) {
            const float weight =
                std::exp(-squaredLength(point - mode) / (2 * bandwidth * bandwidth));
            sum += point * weight;
            weights += weight;
        }
        const cv::Point3f before = std::exchange(mode, sum / weights);
        if (squaredLength(mode - before) < 1)
            break;
    }
    return mode;
}

int countWithin(const std::vector<cv::Point3f>& points, const cv::Point3f& centre, float radius)
{
    return std::count_if(points.begin(), points.end(), [&](const cv::Point3f& point) {
        return squaredLength(point - centre) <= radius * radius;
    });
}

TreeConsumer votesWriter(const Settings& settings, const std::string& prefix)
{
    return [&settings, prefix](const TrainedTree& tree) {
        std::vector<std::vector<VoteRecord>> votes(tree.leaves.size());
        // Each task fills only its own slot, so the order in which tasks finish does not show in
        // the file.
        forEachInParallel(votes.size(), [&](int leaf) {
            votes[leaf] = votesOf(tree.leaves[leaf], tree.images, settings);
        });
        writeVotes(statisticsFileName(prefix, tree.index), votes);
    };
}

} // namespace qel::sample
