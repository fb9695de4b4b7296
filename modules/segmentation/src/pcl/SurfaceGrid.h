#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace qel::segmentation {

/// A depth map reduced to one point for each whole cell of 8 x 8 pixels, that of the nearest
/// surface in the cell, with an edge between every two cells that touch. Lengths are in
/// millimetres.
class SurfaceGrid {
public:
    static constexpr int CELL_SIZE = 8;

    /// `depth` is continuous; `x` and `y` are its pixels' other two coordinates. Surfaces well
    /// beyond `maxDistance` are left out.
    SurfaceGrid(const cv::Mat_<short>& depth, const cv::Mat_<float>& x, const cv::Mat_<float>& y,
                int maxDistance);

    /// The points of the cells that lie inside a surface: those that have more than three links,
    /// one of them to another such cell. A link is an edge shorter than `maxGap` times its depth.
    std::vector<cv::Point3f> wellLinkedPoints(double maxGap) const;

private:
    struct Edge {
        cv::Point from, to;
        float gap; ///< The distance of the two points over the depth of the first.
    };

    cv::Mat_<int> findNearestDepths(const cv::Mat_<short>& depth, int maxDistance) const;
    void averageSurfaces(const cv::Mat_<short>& depth, const cv::Mat_<float>& x,
                         const cv::Mat_<float>& y, const cv::Mat_<int>& nearest);
    void measureEdges();

    cv::Size _size;
    cv::Mat_<cv::Point3f> _points; ///< All 0 in a cell without a surface.
    std::vector<Edge> _edges;
};

} // namespace qel::segmentation
