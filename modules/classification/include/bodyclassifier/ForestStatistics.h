#pragma once

#include "bodyclassifier/RegressionStatistics.h"
#include "bodyclassifier/TableForest.h"

#include <memory>

namespace qel::skeletonization::skeletonizer {

/// The statistics of a forest's trees, in their order.
using ForestStatistics = std::vector<std::shared_ptr<const TreeStatistics>>;

/// "<prefix>#<tree>.bin"
std::string statisticsFileName(const std::string& prefix, int tree);

/// Reads one sparse file. A missing or short one is a `std::ios_base::failure` that names it.
std::shared_ptr<const TreeStatistics> loadTreeStatistics(const std::string& path);
ForestStatistics loadForestStatistics(const std::string& prefix, int treeCount);

/// Throws `std::runtime_error`, naming the file, unless every tree has statistics that cover its
/// leaves, all for the same 19 to 22 joints, with finite weights and no vote for another joint.
void checkStatistics(const classification::bodyclassifier::TableForest& forest,
                     const ForestStatistics& statistics);

} // namespace qel::skeletonization::skeletonizer
