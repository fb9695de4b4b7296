/*
 * Feeds hand-made vote files to the loaders and checks what they keep and what they refuse. A
 * sparse file starts with its numbers of leaves, blocks and joints, and each block with a leaf and
 * a number of votes. The dense format states only leaves and joints, and its blocks hold one vote
 * for each joint.
 */
#include "bodyclassifier/ForestStatistics.h"

#include "testing/Bytes.h"
#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

namespace qel::skeletonization::skeletonizer {
namespace {

using classification::bodyclassifier::TableForest;
using classification::bodyclassifier::TreeNode;
using ::testing::AllOf;
using testing::bytesOf;
using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::HasSubstr;

// The 99 and the 9s fill fields that must not turn up in a loaded vote; the expectations below
// list the first three numbers, the joint and the weight.
VoteRecord vote(uint8_t joint, float weight = 0.5f)
{
    return {1, -2, 3, 99, weight, joint, {9, 9, 9}};
}

struct Statistics : ::testing::Test {
    TreeStatistics readDense(const std::string& content) const
    {
        utils::io::BinaryReader file(directory.write("dense.bin", content));
        TreeStatistics statistics;
        statistics.readDense(file);
        return statistics;
    }

    testing::TemporaryDirectory directory;
};

TEST_F(Statistics, EachLeafKeepsItsLastBlock)
{
    // Leaf 5 has two blocks and keeps only the votes of the second. Leaf 3 has an empty block,
    // while 0 and 6 have none.
    const auto statistics = loadTreeStatistics(
        directory.write("votes.bin", bytesOf(INT_MAX, 4, 22) + bytesOf(5, 1, vote(1)) +
                                         bytesOf(2, 2, vote(7), vote(21, 2)) + bytesOf(3, 0) +
                                         bytesOf(5, 1, vote(4))));
    const auto votesOf = [&](int leaf) {
        const auto votes = statistics->leafVotes(leaf);
        return std::vector(votes.begin(), votes.end());
    };
    EXPECT_EQ(statistics->leafCount(), INT_MAX);
    EXPECT_EQ(statistics->jointCount(), 22);
    EXPECT_THAT(votesOf(2), ElementsAre(FieldsAre(1, -2, 3, 7, 0.5f), FieldsAre(1, -2, 3, 21, 2)));
    EXPECT_THAT(votesOf(5), ElementsAre(FieldsAre(1, -2, 3, 4, 0.5f)));
    for (const int leaf : {0, 3, 6})
        EXPECT_TRUE(votesOf(leaf).empty());
}

TEST_F(Statistics, AForestTakesOnlyFilesThatSuitIt)
{
    const TreeNode leaf{0, 0, 0, 0, TreeNode::LEAF, 1, 0};
    const std::string stump = bytesOf(2, TreeNode{}, TreeNode{1, 0, 0, 0, 0, 0, 0}, leaf, leaf);
    TableForest forest(2);
    forest.loadFromFile(directory.write("forest.bin", bytesOf(2) + stump + stump));
    const auto errorWith = [&](const std::string& first, const std::string& second) {
        directory.write("votes#0.bin", first);
        directory.write("votes#1.bin", second);
        return testing::errorOf(
            [&] { checkStatistics(forest, loadForestStatistics(directory.path() + "votes", 2)); });
    };

    // Uses the last leaf, 1 of 2, and the last joint, 18 of 19, so both upper limits are shown to
    // be accepted.
    const std::string good = bytesOf(2, 1, 19, 1, 1, vote(18));
    EXPECT_EQ(errorWith(good, good), "");
    EXPECT_THAT(errorWith(bytesOf(2, 0, 18), good), HasSubstr("19 to 22"));
    EXPECT_THAT(errorWith(bytesOf(2, 0, 23), good), HasSubstr("19 to 22"));

    // Only the second file is damaged, so the message has to name that one. Leaf INT_MAX - 1 fits
    // the file's own leaf count and fails only against the tree, which has two leaves.
    const std::pair<std::string, std::string> cases[] = {
        {bytesOf(2, 0), "ends too early"},
        {bytesOf(2, INT_MAX, 19), "ends too early"},
        {bytesOf(2, 1, 19, 0, INT_MAX, vote(0)), "ends too early"},
        {bytesOf(-1, 0, 19), "negative"},
        {bytesOf(2, 1, 19, 0, -1), "negative"},
        {bytesOf(2, 1, 19, 2, 0), "no leaf 2"},
        {bytesOf(INT_MAX, 1, 19, INT_MAX - 1, 0), "no leaf"},
        {bytesOf(1, 0, 19), "fewer leaves"},
        {bytesOf(2, 0, 20), "first tree"},
        {bytesOf(2, 1, 19, 0, 1, vote(19)), "beyond the joint count"},
        {bytesOf(2, 1, 19, 0, 1, vote(0, NAN)), "not finite"},
    };
    for (const auto& [content, problem] : cases)
        EXPECT_THAT(errorWith(good, content), AllOf(HasSubstr("votes#1.bin"), HasSubstr(problem)));
}

TEST_F(Statistics, ADenseLeafWithoutABlockCastsNoVote)
{
    // Both blocks are for leaf 1, which leaves leaf 0 with the values that mean no vote: 32767
    // three times and a weight of -1.
    const std::string block = bytesOf(1, LeafJointVote{}, LeafJointVote{4, 5, 6, 0, 2});
    const TreeStatistics statistics = readDense(bytesOf(2, 2) + block + block);
    EXPECT_THAT(statistics.leafJointVote(1, 1), FieldsAre(4, 5, 6, 0, 2));
    EXPECT_THAT(statistics.leafJointVote(0, 1), FieldsAre(32767, 32767, 32767, 0, -1));

    // In turn: half a header, one block of two, leaf 1 in a file with one leaf, and counts whose
    // product overflows an int.
    for (const std::string& damaged :
         {bytesOf(2), bytesOf(2, 2) + block, bytesOf(1, 2) + block, bytesOf(INT_MAX, INT_MAX)})
        EXPECT_THAT(testing::errorOf([&] { readDense(damaged); }), HasSubstr("dense.bin"));
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
