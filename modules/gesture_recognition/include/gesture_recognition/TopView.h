#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace qel::gesture_recognition {

/// One user seen from above: a grid whose rows run away from the camera, from 0 to 3 m, and whose
/// columns run from 3 m left of it to 3 m right. A cell is a `cv::Point` (column, row).
class TopView {
public:
    static constexpr int ROWS = 300;
    static constexpr int COLUMNS = 600;
    static constexpr int CELL_MM = 10;
    static constexpr int FOCAL_LENGTH = 420; ///< Pixels of the 640 x 480 frames that it expects.

    TopView();

    /// Replaces the view by the pixels of `depth` (millimetres) whose label is `userId`.
    void build(const cv::Mat_<uint16_t>& depth, const cv::Mat_<uint16_t>& labels, uint16_t userId);

    /// No cell is well filled, or the user does not reach the upper half of the image. Of an empty
    /// view only `topPixel` may be asked.
    bool empty() const { return _box.empty(); }
    /// The bounding box of the well-filled cells.
    const cv::Rect& box() const { return _box; }

    /// The user's highest pixel, and its height in millimetres above the optical axis.
    cv::Point topPixel() const { return _topPixel; }
    float topHeight() const { return _topHeight; }

    int count(cv::Point cell) const { return _counts(cell); }
    float heightSum(cv::Point cell) const { return _heightSums(cell); }
    /// The greatest height in those `cells` that are on the grid, or 0 if that is more.
    float maxHeight(const cv::Rect& cells) const;
    /// The pixels in those `cells` that lie within `box`. Takes constant time.
    int countIn(const cv::Rect& cells) const;
    /// The pixels in the `window` of a cell, or 0 for a cell at the rim of the grid.
    int density(cv::Point cell) const;

    /// The 200 mm square around a cell.
    static cv::Rect window(cv::Point cell) { return {cell.x - 9, cell.y - 9, 20, 20}; }
    /// The real-world point at `height` above a position on the grid.
    static cv::Point3f toRealWorld(cv::Point2d cell, float height);

private:
    void add(cv::Point pixel, int depth);
    void computeIntegral();

    cv::Mat_<int32_t> _counts;
    cv::Mat_<float> _heightSums;
    cv::Mat_<float> _maxHeights;
    cv::Mat_<int32_t> _integral; ///< Of `_counts` within `_box`, after a row and a column of zeros.
    cv::Rect _box;
    cv::Point _topPixel;
    float _topHeight = 0;
};

} // namespace qel::gesture_recognition
