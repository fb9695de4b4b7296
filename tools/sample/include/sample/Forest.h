#pragma once

#include "sample/TrainingSet.h"

#include <string>

namespace qel::sample {

/// Some of the samples that reach a leaf, evenly spread; they point into the training set.
using Leaf = std::vector<const Sample*>;

/// A tree that has just been trained, and its training set.
struct TrainedTree {
    int index; ///< In its forest.
    const std::vector<TrainingImage>& images;
    std::vector<Leaf> leaves; ///< By the number that the module gives them.
};

/// Derives a tree's further files from it.
using TreeConsumer = std::function<void(const TrainedTree&)>;

/// Trains a forest and writes it to `path`, telling standard output how far it is. Only one tree's
/// images are in memory at a time, so each tree is handed to `consume` before the next is begun.
void makeForest(const Settings& settings, const ForestSettings& forest, const std::string& path,
                const TreeConsumer& consume);

} // namespace qel::sample
