/*
 * Loads the sparse vote file of each tree and tests the loaded set against the forest. Loading
 * notices only damage within one file; whether the files fit their trees and each other is settled
 * by checkStatistics, which needs them all in memory. Entry n belongs to tree n by position alone.
 */
#include "bodyclassifier/ForestStatistics.h"

#include <cmath>

namespace qel::skeletonization::skeletonizer {
namespace {

constexpr int MIN_JOINTS = 19;
constexpr int MAX_JOINTS = 22;

void checkTree(const TreeStatistics& statistics, int leafCount, int jointCount)
{
    const auto require = [&](bool holds, const char* problem) {
        if (!holds)
            throw std::runtime_error(statistics.path() + ": " + problem);
    };
    // Surplus leaves pass, because the tree numbers its own from 0 to leafCount - 1.
    require(statistics.leafCount() >= leafCount, "fewer leaves than its tree has");
    require(statistics.jointCount() == jointCount, "not the joint count of the first tree");
    require(jointCount >= MIN_JOINTS && jointCount <= MAX_JOINTS,
            "the joint count must be 19 to 22");
    for (const statStruct<short>& vote : statistics.votes()) {
        // The joint is unsigned, so the upper bound is enough: with 19 joints, 18 passes and 19
        // throws.
        require(vote.joint < jointCount, "a vote for a joint beyond the joint count");
        require(std::isfinite(vote.weight), "a vote whose weight is not finite");
    }
}

} // namespace

std::string statisticsFileName(const std::string& prefix, int tree)
{
    return prefix + '#' + std::to_string(tree) + ".bin";
}

std::shared_ptr<const TreeStatistics> loadTreeStatistics(const std::string& path)
{
    utils::io::BinaryReader file(path);
    auto statistics = std::make_shared<TreeStatistics>();
    // False means that not even the 12 header bytes are there; for other damage read throws by
    // itself.
    if (!RegressionStatReaderLite<statStruct<short>>().read(*statistics, file))
        throw std::ios_base::failure(path + ": the file ends too early");
    return statistics;
}

ForestStatistics loadForestStatistics(const std::string& prefix, int treeCount)
{
    ForestStatistics statistics;
    for (int tree = 0; tree < treeCount; ++tree)
        statistics.push_back(loadTreeStatistics(statisticsFileName(prefix, tree)));
    return statistics;
}

void checkStatistics(const classification::bodyclassifier::TableForest& forest,
                     const ForestStatistics& statistics)
{
    // With two entries for three trees the message names tree 2, the first without statistics.
    // Surplus entries are ignored.
    if (statistics.size() < static_cast<size_t>(forest.treeCount()))
        throw std::runtime_error("There are no statistics for tree " +
                                 std::to_string(statistics.size()) + " of the forest");
    for (int tree = 0; tree < forest.treeCount(); ++tree)
        checkTree(*statistics[tree], forest.tree(tree).leafCount(), statistics[0]->jointCount());
}

} // namespace qel::skeletonization::skeletonizer
