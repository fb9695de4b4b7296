/*
 * Estimates how each source point has moved to reach the target surface. `find` first fixes the
 * neighbourhoods of the source, then runs a set number of passes, in which `match` pairs the
 * points both ways and `smooth` averages the pairs into a field. The field of one pass decides
 * from where the next pass searches. Displacements are measured from the unmoved source
 * throughout, so the field of the last pass is the whole motion and not an increment.
 */
#include "poseoptimization/field/VectorFieldFinder.h"

#include <nanoflann.hpp>

#include <array>
#include <cmath>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

constexpr int PASSES = 5;
constexpr size_t MAX_NEIGHBOURS = 10;

/// The points near a point of the source, itself included, with their share in its smoothing.
struct Neighbourhood {
    // Only the first `count` entries of both arrays are set; the rest must not be read.
    size_t count = 0;
    std::array<uint32_t, MAX_NEIGHBOURS> indices;
    std::array<float, MAX_NEIGHBOURS> closeness;
};

// Serves both as the search index and as the data set that it reads: nanoflann fetches the
// coordinates back through the kdtree_ methods. The points must outlive the tree and stay
// unchanged while it is in use.
class PointTree {
public:
    /// `points` is borrowed and must not be empty.
    explicit PointTree(const Points& points) : _points(points), _tree(3, *this, {LEAF_SIZE}) {}

    uint32_t nearestIndex(const cv::Point3f& point) const
    {
        uint32_t index = 0;
        float squaredDistance;
        _tree.knnSearch(cv::Vec3f(point).val, 1, &index, &squaredDistance);
        return index;
    }

    Neighbourhood neighbourhood(const cv::Point3f& point) const
    {
        constexpr float REACH_MM = 100;
        constexpr float FALLOFF_MM = 80;

        Neighbourhood near;
        std::array<float, MAX_NEIGHBOURS> squared;
        const size_t found = _tree.knnSearch(cv::Vec3f(point).val, MAX_NEIGHBOURS,
                                             near.indices.data(), squared.data());
        // nanoflann returns the neighbours nearest first, so the loop can stop at the first one
        // out of reach. Closeness is 1 at the point itself, about 0.37 at 80 mm and about 0.21 at
        // the limit of 100 mm.
        for (; near.count < found && squared[near.count] < REACH_MM * REACH_MM; ++near.count)
            near.closeness[near.count] = std::exp(-squared[near.count] / (FALLOFF_MM * FALLOFF_MM));
        return near;
    }

    // What nanoflann asks of a data set.
    size_t kdtree_get_point_count() const { return _points.size(); }
    float kdtree_get_pt(size_t index, size_t axis) const
    {
        const cv::Point3f& point = _points[index];
        return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
    }
    template <typename Box>
    bool kdtree_get_bbox(Box&) const
    {
        // False makes nanoflann work out the bounding box from the points itself.
        return false;
    }

private:
    static constexpr size_t LEAF_SIZE = 10;
    using Metric = nanoflann::L2_Simple_Adaptor<float, PointTree>;

    // Must be declared before `_tree`, whose constructor may already read the points through this
    // object.
    const Points& _points;
    nanoflann::KDTreeSingleIndexAdaptor<Metric, PointTree, 3> _tree;
};

/// For each source point, the longest way to a target point that either of them chose the other
/// for. Without the choices of the target, a limb that has moved far would pull at nothing.
Points match(const Points& source, const Points& moved, const Points& target,
             const PointTree& targetTree)
{
    Points matches(source.size());
    // The search starts from where the last pass led, but the displacement is taken from the
    // original position.
    for (size_t index = 0; index < source.size(); ++index)
        matches[index] = target[targetTree.nearestIndex(moved[index])] - source[index];

    // The moved points differ in each pass, so their tree has to be built anew, while that of the
    // target is shared by all passes.
    const PointTree movedTree(moved);
    for (const cv::Point3f& point : target) {
        const uint32_t index = movedTree.nearestIndex(point);
        // If a source point chose a target 20 mm away and a target point 150 mm away chose it in
        // turn, the 150 mm match wins. Of several such target points the farthest from the source
        // stays.
        if (squaredNorm(point - source[index]) > squaredNorm(matches[index]))
            matches[index] = point - source[index];
    }
    return matches;
}

/// The local means of `matches`, in which near neighbours and long matches count for more.
Points smooth(const Points& matches, const std::vector<Neighbourhood>& neighbourhoods,
              float minWeight)
{
    constexpr double BASE_EMPHASIS = 20;

    std::vector<double> emphasis(matches.size());
    // The square root keeps long matches from drowning the others: matches of 0, 100 and 400 mm
    // get an emphasis of 20, 30 and 40.
    for (size_t index = 0; index < matches.size(); ++index)
        emphasis[index] = std::sqrt(cv::norm(matches[index])) + BASE_EMPHASIS;

    Points field(matches.size());
    for (size_t index = 0; index < matches.size(); ++index) {
        const Neighbourhood& near = neighbourhoods[index];
        cv::Point3f sum;
        double weightSum = 0;
        for (size_t k = 0; k < near.count; ++k) {
            const auto weight = static_cast<float>(near.closeness[k] * emphasis[near.indices[k]]);
            sum += matches[near.indices[k]] * weight;
            weightSum += weight;
        }
        // Below the minimum the entry keeps the zero vector it was created with, which also avoids
        // a division by zero.
        if (weightSum >= minWeight)
            field[index] = sum * (1 / weightSum);
    }
    return field;
}

} // namespace

Points ICPNanoflannVectorFieldFinder::find(const Points& source, const Points& target) const
{
    if (source.empty() || target.empty())
        return {};

    const PointTree sourceTree(source);
    std::vector<Neighbourhood> neighbourhoods;
    neighbourhoods.reserve(source.size());
    // Taken from the unmoved source and used in every pass, so points that were neighbours at the
    // start go on being smoothed together wherever the field takes them.
    for (const cv::Point3f& point : source)
        neighbourhoods.push_back(sourceTree.neighbourhood(point));

    const PointTree targetTree(target);
    Points moved = source;
    Points field;
    for (int pass = 0; pass < PASSES; ++pass) {
        field = smooth(match(source, moved, target, targetTree), neighbourhoods, _minWeight);
        // Starts again from `source`; adding to `moved` would count the motion of earlier passes
        // twice.
        for (size_t index = 0; index < source.size(); ++index)
            moved[index] = source[index] + field[index];
    }
    return field;
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
