/*
 * Answers nearest-point and radius queries over `points` with a nanoflann kd-tree. The tree copies
 * no points: it stores indices and reads coordinates through `Dataset`, which refers to the
 * caller's vector. Whenever `points` changes, `build` must therefore run before the next search.
 * Distances are squared throughout, because the metric leaves out the root.
 */
#include "tracking/PointCloud.h"

#include <nanoflann.hpp>

namespace qel::segmentation_experimental {
namespace {

constexpr int DIMENSIONS = 3;
constexpr size_t LEAF_SIZE = 10;

/// The points as nanoflann wants to see them.
struct Dataset {
    size_t kdtree_get_point_count() const { return points.size(); }

    float kdtree_get_pt(size_t index, size_t axis) const
    {
        const cv::Point3f& point = points[index];
        return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
    }

    template <typename Box>
    bool kdtree_get_bbox(Box&) const
    {
        // False makes nanoflann work out the bounding box from the points itself.
        return false;
    }

    const std::vector<cv::Point3f>& points;
};

using Metric = nanoflann::L2_Simple_Adaptor<float, Dataset, float, size_t>;
using Index = nanoflann::KDTreeSingleIndexAdaptor<Metric, Dataset, DIMENSIONS, size_t>;

} // namespace

struct PointCloud::Tree {
    explicit Tree(const std::vector<cv::Point3f>& points) : dataset{points} {}

    // Must stay declared before `index`, which is constructed from it and keeps referring to it.
    Dataset dataset;
    Index index{DIMENSIONS, dataset, nanoflann::KDTreeSingleIndexAdaptorParams(LEAF_SIZE)};
};

PointCloud::PointCloud() : _tree(std::make_unique<Tree>(points)) {}

// Defined here because `unique_ptr` can only delete a complete `Tree`.
PointCloud::~PointCloud() = default;

void PointCloud::build()
{
    _tree->index.buildIndex();
}

PointCloud::Match PointCloud::nearest(const cv::Point3f& query) const
{
    Match match;
    if (!points.empty())
        _tree->index.knnSearch(cv::Vec3f(query).val, 1, &match.index, &match.squaredDistance);
    return match;
}

std::vector<size_t> PointCloud::nearest(const cv::Point3f& query, size_t count) const
{
    // Zeros remain wherever the search finds nothing: with 3 points and a count of 5, the last two
    // stay 0.
    std::vector<size_t> indices(count);
    std::vector<float> distances(count);
    if (!points.empty() && count > 0)
        _tree->index.knnSearch(cv::Vec3f(query).val, count, indices.data(), distances.data());
    return indices;
}

std::vector<size_t> PointCloud::within(const cv::Point3f& query, float squaredRadius) const
{
    std::vector<std::pair<size_t, float>> matches;
    // The radius is compared with squared distances, so 100 mm has to come in as 10000.
    if (!points.empty())
        _tree->index.radiusSearch(cv::Vec3f(query).val, squaredRadius, matches, {});

    std::vector<size_t> indices;
    for (const auto& [index, squaredDistance] : matches)
        indices.push_back(index);
    return indices;
}

} // namespace qel::segmentation_experimental
