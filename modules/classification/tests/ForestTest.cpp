/*
 * Builds forests as byte strings, writes them to a temporary file and loads them through
 * TableForest, so that reading and walking are tested together. A plain recursive walk is the
 * reference for the tree's evaluation methods, while small hand-made tables cover voting,
 * rescaling and refusal.
 */
#include "bodyclassifier/TableForest.h"

#include "testing/Bytes.h"
#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

#include <iostream>

namespace qel::classification::bodyclassifier {
namespace {

using testing::bytesOf;
using Nodes = std::vector<TreeNode>;

constexpr TreeNode UNUSED{};
// The probes are at (-7, 100) and (0, -100). On a one-pixel image both fall outside, so the
// difference is 0, which does not exceed the threshold, and the walk goes left.
constexpr TreeNode SPLIT{-7, 100, 0, -100, 0, 0, 0};

constexpr TreeNode leaf(uint8_t cls)
{
    return {0, 0, 0, 0, TreeNode::LEAF, cls, 0};
}

constexpr TreeNode filler(uint8_t cls)
{
    return {0, 0, 0, 0, TreeNode::FILLER, cls, 0};
}

// The smallest table that is accepted: a depth of 2 means four records, with a split at 1 and
// leaves at 2 and 3. Both leaves have the same class, so the image has no influence.
std::string stump(uint8_t cls)
{
    return bytesOf(2, UNUSED, SPLIT, leaf(cls), leaf(cls));
}

Nodes randomTree(int depth, int reach, cv::RNG& random)
{
    const auto offset = [&] { return static_cast<int8_t>(random.uniform(-reach, reach + 1)); };
    Nodes nodes(1 << depth);
    for (size_t n = 1; n < nodes.size(); ++n) {
        // Nodes 1 to 3 stay splits, below them about one candidate in five becomes a leaf, and the
        // bottom level takes no splits. The `| 1` makes the last offset odd, so that no split
        // lacks probes. It turns 20 into 21 and -20 into -19, which stays within an odd reach.
        if (!nodes[n / 2].isSplit())
            nodes[n] = filler(nodes[n / 2].cls);
        else if (2 * n >= nodes.size() || (n > 3 && random.uniform(0, 5) == 0))
            nodes[n] = leaf(random.uniform(1, 256));
        else
            nodes[n] = {offset(),
                        offset(),
                        offset(),
                        static_cast<int8_t>(offset() | 1),
                        static_cast<int16_t>(random.uniform(-20000, 20000)),
                        0,
                        0};
    }
    return nodes;
}

size_t walkRecursively(const Nodes& nodes, const cv::Mat1w& depth, cv::Point pixel, size_t n = 1)
{
    const TreeNode& node = nodes[n];
    if (node.threshold == TreeNode::LEAF)
        return n;
    const auto probe = [&](int dx, int dy) {
        const cv::Point at = pixel + cv::Point(dx, dy);
        return at.inside({{}, depth.size()}) ? depth(at) : 0;
    };
    const bool goesRight = probe(node.dx1, node.dy1) - probe(node.dx2, node.dy2) > node.threshold;
    return walkRecursively(nodes, depth, pixel, goesRight ? 2 * n + 1 : 2 * n);
}

struct Forest : ::testing::Test {
    void load(const std::string& content)
    {
        forest.loadFromFile(directory.write("forest.bin", content));
    }

    testing::TemporaryDirectory directory;
    TableForest forest{32};
};

TEST_F(Forest, EveryWalkReachesTheLeafThatRecursionDoes)
{
    constexpr int DEPTH = 9;
    constexpr int REACH = 20;
    cv::RNG random(1);
    const Nodes nodes = randomTree(DEPTH, REACH + 1, random);
    load(bytesOf(2) + stump(1) + bytesOf(DEPTH) + bytesOf(nodes));
    TableTree& tree = forest.tree(1);

    // Part of a larger image, whose other pixels no probe may see.
    cv::Mat1w whole(100, 120);
    random.fill(whole, cv::RNG::UNIFORM, 0, 65536);
    const cv::Mat1w depth = whole(cv::Rect(10, 10, 90, 70));

    // A border of 21 keeps every probe inside the image, 20 may be one pixel short, 0 lets probes
    // leave it, and at -2 some of the pixels themselves lie outside.
    for (const int border : {REACH + 1, REACH, 0, -2}) {
        SCOPED_TRACE(border);
        PixelList pixels;
        std::vector<int> leaves, classes, found;
        for (int16_t y = border; y < depth.rows - border; ++y) {
            for (int16_t x = border; x < depth.cols - border; ++x) {
                const size_t n = walkRecursively(nodes, depth, {x, y});
                pixels.push_back({y, x});
                classes.push_back(nodes[n].cls);
                // Leaf indices follow node order, so the expected one is the number of leaves
                // before node n.
                leaves.push_back(std::count_if(&nodes[0], &nodes[n], [](const TreeNode& node) {
                    return node.threshold == TreeNode::LEAF;
                }));
                ASSERT_EQ(tree.getLeafIndex(depth, x, y), leaves.back());
            }
        }

        tree.evaluateClasses(depth, pixels, found);
        EXPECT_EQ(found, classes);
        tree.evaluateLeafIndices(depth, pixels, found);
        EXPECT_EQ(found, leaves);
        // The list already equals the expected one, so without this a call that writes nothing
        // would pass.
        found.clear();
        forest.prepareRowOffsets(depth);
        forest.preparePixels(pixels, depth, 1);
        tree.evaluatePreparedLeafIndices(pixels, found);
        EXPECT_EQ(found, leaves);
    }
}

TEST_F(Forest, TheFirstClassToLeadWinsTheVoteAndUnknownOnesAbstain)
{
    // In {5, 3, 3, 5} both classes end with two votes, but 3 is the first to have two. Class 32 is
    // beyond the fixture's limit, so its two votes lose to the single one for 7.
    const std::pair<std::vector<uint8_t>, int> cases[] = {
        {{}, 0}, {{5, 3}, 5}, {{5, 3, 3, 5}, 3}, {{32, 32, 7}, 7}};
    for (const auto& [classes, winner] : cases) {
        std::string content = bytesOf<int>(classes.size());
        for (const uint8_t cls : classes)
            content += stump(cls);
        load(content);
        EXPECT_EQ(forest.classifyPixel(cv::Mat1w(1, 1, 1000), 0, 0), winner);
    }
}

TEST_F(Forest, RescalingTruncatesAndSaturates)
{
    // At 0.5, -7 becomes -3.5 and then -3; at 2, 200 and -200 saturate. Truncating -7 * 0.9995
    // would give -6, so the expected -7 requires that so slight a change is not applied.
    const std::pair<float, cv::Vec3i> cases[] = {
        {0.9995f, {-7, 100, -100}}, {0.5f, {-3, 50, -50}}, {2, {-14, 127, -128}}};
    for (const auto& [factor, offsets] : cases) {
        load(bytesOf(1) + stump(1));
        forest.rescaleOffsets(factor, 1);
        const TreeNode& root = forest.tree(0).node(1);
        EXPECT_EQ(cv::Vec3i(root.dx1, root.dy1, root.dy2), offsets);
    }
    EXPECT_THROW(forest.rescaleOffsets(1, 0), std::runtime_error);
}

TEST_F(Forest, NamesTheDamagedFileThatItRefuses)
{
    // The unchanged table is valid, with fillers at 4 and 5 below the leaf at 2. Each use replaces
    // one record, which lets a case break a single rule.
    const auto treeWith = [](size_t n, const TreeNode& node) {
        Nodes nodes{UNUSED, SPLIT, leaf(1), SPLIT, filler(1), filler(1), leaf(2), leaf(3)};
        nodes[n] = node;
        return bytesOf(1, 3) + bytesOf(nodes);
    };
    load(treeWith(0, UNUSED));
    EXPECT_EQ(forest.tree(0).leafCount(), 3);

    const std::string inconsistent = "Table tree is not consistent";
    // A depth of 1 passes the range check and is refused only as inconsistent. The count of
    // INT_MAX is followed by one whole tree, so it is the second tree's depth that can't be read.
    const std::pair<std::string, std::string> cases[] = {
        {bytesOf(-1), "the number of trees is negative"},
        {bytesOf(1, 0), "Can't read maximal depth"},
        {bytesOf(1, 31), "Can't read maximal depth"},
        {bytesOf(INT_MAX) + stump(1), "Can't read maximal depth"},
        {bytesOf(1, 30, UNUSED), "Can't read nodes"},
        {bytesOf(1, 1, UNUSED, leaf(1)), inconsistent},
        {treeWith(2, filler(1)), inconsistent},
        {treeWith(3, {0, 0, 0, 0, 5, 0, 0}), inconsistent},
        {treeWith(3, {1, 0, 0, 0, 5, 1, 0}), inconsistent},
        {treeWith(4, SPLIT), inconsistent},
        {treeWith(4, leaf(1)), inconsistent},
        {treeWith(5, filler(2)), inconsistent},
        {treeWith(6, leaf(0)), inconsistent},
        {treeWith(6, {0, 1, 0, 0, TreeNode::LEAF, 2, 0}), inconsistent},
        {treeWith(7, SPLIT), inconsistent},
    };
    const testing::CapturedStream log(std::clog);
    for (const auto& [content, problem] : cases) {
        EXPECT_EQ(testing::errorOf([&] { load(content); }),
                  directory.path() + "forest.bin: " + problem);
    }

    EXPECT_THROW(load(bytesOf(-1)), std::bad_alloc);
    EXPECT_THROW(load(treeWith(7, SPLIT)), STTNotConsistent);
    // The second tree is cut off after its depth and a part of its records.
    EXPECT_THROW(load(bytesOf(2) + stump(1) + stump(2).substr(0, 20)), STTInvalidDump);
    EXPECT_THAT(log.text(), ::testing::EndsWith("Can't read nodes\n"));
    EXPECT_EQ(forest.treeCount(), 1);
    EXPECT_EQ(testing::errorOf([&] { load("abc"); }),
              "Cannot read forest: " + directory.path() + "forest.bin");
    EXPECT_EQ(testing::errorOf([&] { forest.loadFromFile("none"); }),
              "Cannot open input file: none");
}

} // namespace
} // namespace qel::classification::bodyclassifier
