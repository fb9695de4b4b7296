#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <vector>

namespace qel::segmentation_experimental {

/// Labels the 4-connected regions of an image by uniting horizontal runs in a disjoint-set forest.
class DSUFloodFiller {
public:
    /// Numbers the regions of more than `minSize` pixels from `firstLabel` on, in raster order, and
    /// returns how many there are. All other pixels of `labels` become 0.
    /// A pixel takes part where `mask` is not 0, and joins the one to its left or above it when
    /// `connected(pixel, neighbour)` holds.
    template <typename Mask, typename Connected>
    int fill(cv::Mat1w& labels, int minSize, int firstLabel, const cv::Mat_<Mask>& mask,
             const Connected& connected)
    {
        _runs.clear();
        size_t previousRow = 0;
        for (int row = 0; row < mask.rows; ++row) {
            const size_t currentRow = _runs.size();
            findRuns(row, mask, connected);
            joinRows(previousRow, currentRow, connected);
            previousRow = currentRow;
        }
        labels.create(mask.size());
        return paintRegions(labels, minSize, firstLabel);
    }

private:
    struct Run {
        int row;
        int first; ///< Column.
        int last;  ///< Column, inclusive.
        int parent;
        int size;      ///< At a root, the pixels of the whole region.
        int label = 0; ///< At a root, once the region has been numbered.
    };

    template <typename Mask, typename Connected>
    void findRuns(int row, const cv::Mat_<Mask>& mask, const Connected& connected)
    {
        const Mask* takesPart = mask[row];
        for (int col = 0; col < mask.cols; ++col) {
            if (!takesPart[col])
                continue;
            const int first = col;
            while (col + 1 < mask.cols && takesPart[col + 1] &&
                   connected({col + 1, row}, {col, row}))
                ++col;
            _runs.push_back({row, first, col, static_cast<int>(_runs.size()), col - first + 1});
        }
    }

    /// The arguments are the indices of the first runs of the last two rows.
    template <typename Connected>
    void joinRows(size_t above, size_t below, const Connected& connected)
    {
        for (const size_t aboveEnd = below; above < aboveEnd && below < _runs.size();) {
            const Run& upper = _runs[above];
            const Run& lower = _runs[below];
            const int last = std::min(upper.last, lower.last);
            for (int col = std::max(upper.first, lower.first); col <= last; ++col) {
                if (connected({col, lower.row}, {col, upper.row})) {
                    unite(static_cast<int>(above), static_cast<int>(below));
                    break;
                }
            }
            ++(lower.last <= upper.last ? below : above);
        }
    }

    int find(int run);
    void unite(int a, int b);
    int paintRegions(cv::Mat1w& labels, int minSize, int firstLabel);

    std::vector<Run> _runs; ///< In raster order.
};

} // namespace qel::segmentation_experimental
