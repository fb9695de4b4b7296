#pragma once

#include "clusterization/AbstractClustersFinder.h"

#include <memory>

namespace qel::utils::clusterization {

enum ClustersFinderType : int { MEAN_SHIFT, CUBIC, MEAN_SHIFT_CUBIC, SEQUENTIAL };

/// Builds and tunes finders by their type's code. `size` is the bandwidth of a mean-shift finder or
/// the radius of a cubic one, in millimetres; only the former have a `cutoff`, and the sequential
/// finder has no settings at all.
class ClustersFinderCreator {
public:
    using Finder = AbstractClustersFinder<cv::Point3f>;

    /// Null if `type` is no `ClustersFinderType`.
    static std::unique_ptr<Finder> create(int type, int clustersCount, double size, double cutoff);

    /// `finder` is null, or was created with `type`.
    static void setParameters(Finder* finder, int type, int clustersCount, double size,
                              double cutoff);
};

} // namespace qel::utils::clusterization
