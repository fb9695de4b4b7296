#pragma once

#include "records/Camera.h"

#include <array>
#include <vector>

namespace qel::segmentation_experimental {

/// The lowest surfaces of a scene, thinned out to a few dozen points each.
struct GroundSamples {
    struct Region {
        std::vector<cv::Vec3f> points;
        float weight = 0; ///< The cells that each point stands for.
    };

    std::vector<Region> regions;      ///< Smooth surfaces of at least ten cells.
    std::vector<cv::Vec3f> scattered; ///< The lowest points of all the smaller ones.
};

/// A view from above, in cells of 100 mm, of the lowest points between 1 and 5 m that the lower
/// half of the image shows. Whatever else is in the room, the floor is among them.
class GroundGrid {
public:
    GroundSamples sample(const cv::Mat1w& depth, const Camera& camera);

private:
    static constexpr int SIDE = 51;

    struct Cell {
        void offer(const cv::Vec3f& point);
        /// Of the lowest three, so that one stray reading below the floor does no harm.
        const cv::Vec3f& median() const { return lowest[count / 2]; }

        std::array<cv::Vec3f, 3> lowest; ///< By ascending Y.
        size_t count = 0;
        cv::Vec3f smoothed;
        bool visited = false;
    };

    void collectLowestPoints(const cv::Mat1w& depth, const Camera& camera);
    void smooth(cv::Point position);
    std::vector<cv::Vec3f> growRegion(cv::Point seed);

    /// x counts sideways and y away. Null for an empty cell and outside the grid.
    Cell* occupiedCell(cv::Point position);

    std::array<std::array<Cell, SIDE>, SIDE> _cells;
};

} // namespace qel::segmentation_experimental
