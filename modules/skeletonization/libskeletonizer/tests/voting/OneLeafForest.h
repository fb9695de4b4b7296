#pragma once

#include "testing/Bytes.h"
#include "testing/Files.h"

#include "bodyclassifier/ForestStatistics.h"
#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qel::skeletonization::skeletonizer {

/// A vote for `joint` that lands `offset` millimetres from the pixel that casts it.
inline VoteRecord voteFor(int joint, const cv::Point3i& offset, float weight = 1)
{
    return {static_cast<int16_t>(offset.x),
            static_cast<int16_t>(offset.y),
            static_cast<int16_t>(offset.z),
            0,
            weight,
            static_cast<uint8_t>(joint),
            {}};
}

/// Trees that send every pixel of a flat user to their first leaf, which casts the votes of its
/// tree in `leafVotes`.
struct OneLeafForest {
    explicit OneLeafForest(const std::vector<std::vector<VoteRecord>>& leafVotes)
        : forest(std::make_shared<classification::bodyclassifier::TableForest>(2))
    {
        using classification::bodyclassifier::TreeNode;
        const TreeNode leaf{0, 0, 0, 0, TreeNode::LEAF, 1, 0};
        const TreeNode split{1, 0, 0, 0, 0, 0, 0};
        std::string trees = testing::bytesOf(static_cast<int>(leafVotes.size()));
        for (size_t tree = 0; tree < leafVotes.size(); ++tree) {
            trees += testing::bytesOf(2, TreeNode{}, split, leaf, leaf);
            std::string votes;
            for (const VoteRecord& vote : leafVotes[tree])
                votes += testing::bytesOf(vote);
            const int count = static_cast<int>(leafVotes[tree].size());
            directory.write(statisticsFileName("votes", static_cast<int>(tree)),
                            testing::bytesOf(2, 1, 22, 0, count) + votes);
        }
        forest->loadFromFile(directory.write("forest.bin", trees));
        statistics = loadForestStatistics(directory.path() + "votes", forest->treeCount());
        checkStatistics(*forest, statistics);
    }

    testing::TemporaryDirectory directory;
    std::shared_ptr<classification::bodyclassifier::TableForest> forest;
    ForestStatistics statistics;
};

} // namespace qel::skeletonization::skeletonizer
