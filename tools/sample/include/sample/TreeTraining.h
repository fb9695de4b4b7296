#pragma once

#include "bodyclassifier/TableTree.h"
#include "sample/TrainingSet.h"

namespace qel::sample {

using classification::bodyclassifier::TreeNode;

/// Grows a tree of `depth` levels that tells the samples' classes apart, and returns its table of
/// 2^depth nodes as the forest file stores it.
std::vector<TreeNode> trainTree(const Settings& settings, const TrainingSet& set, int depth,
                                uint64_t seed);

} // namespace qel::sample
