/*
 * Trains a forest tree by tree and sorts each tree's samples into its leaves for a consumer. Each
 * round renders a new training set, grows a table from it, writes the file and reads it back to
 * find the leaves. These hold pointers into the training set, which dies with the round, so
 * `consume` must be done with them when it returns.
 */
#include "sample/Forest.h"

#include "BinaryWriter.h"
#include "Parallel.h"
#include "bodyclassifier/TableForest.h"
#include "sample/TreeTraining.h"

#include <filesystem>
#include <iostream>

namespace qel::sample {
namespace {

using classification::bodyclassifier::TableForest;
using classification::bodyclassifier::TableTree;

void writeForest(const std::string& path, const std::vector<std::vector<TreeNode>>& trees,
                 int depth)
{
    BinaryWriter file(path);
    file.writeInt32(trees.size());
    for (const std::vector<TreeNode>& nodes : trees) {
        file.writeInt32(depth);
        file.write(nodes);
    }
    file.close();
}

/// `leaf` with at most `count` of its samples.
Leaf thinned(const Leaf& leaf, size_t count)
{
    Leaf kept(std::min(leaf.size(), count));
    // 500 samples cut to 200 keep numbers 0, 2, 5, 7 and so on. An empty leaf skips the loop, so
    // nothing is divided by zero.
    for (size_t i = 0; i < kept.size(); ++i)
        kept[i] = leaf[i * leaf.size() / kept.size()];
    return kept;
}

std::vector<Leaf> sortIntoLeaves(const TableTree& tree, const TrainingSet& set, int samplesPerLeaf)
{
    // Only the lookup runs in parallel, with an entry for each task. Filling the leaves
    // afterwards, in the order of the samples, makes them the same on any number of cores.
    std::vector<int> reached(set.samples.size());
    forEachInParallel(set.samples.size(), [&](int i) {
        const Sample& sample = set.samples[i];
        reached[i] = tree.getLeafIndex(set.images[sample.image].depth, sample.x, sample.y);
    });

    std::vector<Leaf> leaves(tree.leafCount());
    for (size_t i = 0; i < reached.size(); ++i)
        leaves[reached[i]].push_back(&set.samples[i]);
    for (Leaf& leaf : leaves)
        leaf = thinned(leaf, samplesPerLeaf);
    return leaves;
}

} // namespace

void makeForest(const Settings& settings, const ForestSettings& forest, const std::string& path,
                const TreeConsumer& consume)
{
    const int treeCount = static_cast<int>(forest.trees.size());
    cv::RNG seeds = scene::seededRng(forest.seed);
    std::vector<std::vector<TreeNode>> trees;
    for (int index = 0; index < treeCount; ++index) {
        std::cout << std::filesystem::path(path).filename().string() << ", tree " << index + 1
                  << " of " << treeCount << ": rendering " << forest.imagesPerTree << " people"
                  << std::flush;
        const TrainingSet set =
            renderTrainingSet(settings, forest.trees[index], forest.imagesPerTree, seeds.next());

        std::cout << ", training" << std::flush;
        trees.push_back(trainTree(settings, set, forest.depth, seeds.next()));

        // The module's own reader checks the table and numbers its leaves.
        writeForest(path, trees, forest.depth);
        // The file has just been rewritten with all trees so far, so `index` is the last one in
        // it.
        TableForest written(CLASS_COUNT);
        written.loadFromFile(path);
        const TableTree& tree = written.tree(index);
        consume({index, set.images, sortIntoLeaves(tree, set, settings.samplesPerLeaf)});
        std::cout << ", " << tree.leafCount() << " leaves" << std::endl;
    }
}

} // namespace qel::sample
