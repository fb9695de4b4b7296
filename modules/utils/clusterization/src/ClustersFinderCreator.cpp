/*
 * Maps an integer type code to a concrete mean-shift, cubic or sequential finder, and later
 * rewrites that finder's settings in place through the base-class pointer. Both functions must
 * pair the same code with the same class, so a new type needs a branch in each.
 */
#include "clusterization/ClustersFinderCreator.h"

#include "clusterization/MeanShiftClustersFinder.h"
#include "clusterization/SequentialClustersFinder.h"

namespace qel::utils::clusterization {
namespace {

using Cubic = CubicClustersFinder<cv::Point3f>;
using MeanShift = MeanShiftClustersFinder<cv::Point3f>;
using MeanShiftCubic = MeanShiftCubicClustersFinder<cv::Point3f>;

} // namespace

std::unique_ptr<ClustersFinderCreator::Finder>
ClustersFinderCreator::create(int type, int clustersCount, double size, double cutoff)
{
    const MeanShiftSettings settings{clustersCount, size, cutoff};
    switch (type) {
    case MEAN_SHIFT:
        return std::make_unique<MeanShift>(settings);
    case CUBIC:
        return std::make_unique<Cubic>(clustersCount, static_cast<float>(size));
    case MEAN_SHIFT_CUBIC:
        return std::make_unique<MeanShiftCubic>(settings);
    case SEQUENTIAL:
        return std::make_unique<SequentialClustersFinder<cv::Point3f>>();
    default:
        return nullptr;
    }
}

void ClustersFinderCreator::setParameters(Finder* finder, int type, int clustersCount, double size,
                                          double cutoff)
{
    if (!finder)
        return;
    if (type == MEAN_SHIFT) {
        // Casting to a reference throws `std::bad_cast` if `finder` is of another class, so
        // settings never land in the wrong object.
        dynamic_cast<MeanShift&>(*finder).settings = {clustersCount, size, cutoff};
    } else if (type == MEAN_SHIFT_CUBIC) {
        // `SEQUENTIAL` and unknown codes match no branch here and leave the finder as it was.
        dynamic_cast<MeanShiftCubic&>(*finder).settings = {clustersCount, size, cutoff};
    } else if (type == CUBIC) {
        auto& cubic = dynamic_cast<Cubic&>(*finder);
        cubic.clustersCount = clustersCount;
        cubic.radius = static_cast<float>(size);
    }
}

} // namespace qel::utils::clusterization
