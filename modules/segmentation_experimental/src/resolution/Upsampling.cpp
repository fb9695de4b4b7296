/*
 * Carries labels from a small map to a full-size one in four ways that share the same helpers.
 * Three of them take the block between four neighbouring cells and choose among the labels at its
 * corners; the splatting one paints a window around each cell instead. They all end in one loop
 * that clips the block to the output and writes only non-zero labels, so where blocks overlap the
 * later one wins.
 */
#include "resolution/Upsampling.h"

#include <algorithm>
#include <array>

namespace qel::segmentation_experimental {
namespace {

/// Depths nearer to each other than this many millimetres belong to one surface.
constexpr int SAME_SURFACE = 100;

/// Top left, top right, bottom left, bottom right.
using Corners = std::array<int, 4>;

// Reads the pixel at `box.br()`, which is one past the box, so the box must end before the last
// row and column of the image.
Corners cornersOf(const cv::Mat1w& image, const cv::Rect& box)
{
    const cv::Point end = box.br();
    return {image(box.y, box.x), image(box.y, end.x), image(end.y, box.x), image(end.y, end.x)};
}

Corners cellCorners(const cv::Mat1w& image, int row, int col)
{
    return cornersOf(image, {col, row, 1, 1});
}

bool noneLabelled(const Corners& labels)
{
    return (labels[0] | labels[1] | labels[2] | labels[3]) == 0;
}

/// Gives each pixel of `block` the label `labelOf(its depth)`, unless that is 0.
template <typename LabelOf>
void labelBlock(cv::Rect block, const cv::Mat1w& depth, cv::Mat1w& out, LabelOf&& labelOf)
{
    block &= cv::Rect(0, 0, out.cols, out.rows);
    for (int row = block.y; row < block.y + block.height; ++row) {
        const uint16_t* depths = depth[row];
        uint16_t* labels = out[row];
        for (int col = block.x; col < block.x + block.width; ++col) {
            if (const int label = labelOf(depths[col]))
                labels[col] = static_cast<uint16_t>(label);
        }
    }
}

void labelSurface(const cv::Rect& block, int label, int reference, const cv::Mat1w& depth,
                  cv::Mat1w& out)
{
    // The limit is exclusive: with a reference of 2000, depths from 1901 to 2099 get the label.
    labelBlock(block, depth, out,
               [=](int d) { return std::abs(d - reference) < SAME_SURFACE ? label : 0; });
}

void labelFractionalBlock(const cv::Rect& block, const Corners& labels, const Corners& references,
                          const cv::Mat1w& depth, cv::Mat1w& out)
{
    // Four equal labels mean the inside of one user, as the caller has ruled out four zeros. Only
    // pixels without a reading are left out there.
    if (std::count(labels.begin(), labels.end(), labels[0]) == 4) {
        labelBlock(block, depth, out, [&](int d) { return d != 0 ? labels[0] : 0; });
        return;
    }
    labelBlock(block, depth, out, [&](int d) {
        // An unlabelled corner of matching depth adds only 0, so it cannot keep a labelled corner
        // from winning.
        int largest = 0;
        for (size_t i = 0; i < labels.size(); ++i) {
            if (std::abs(d - references[i]) <= SAME_SURFACE)
                largest = std::max(largest, labels[i]);
        }
        return largest;
    });
}

} // namespace

void upsampleLabels(const cv::Mat1w& low, const cv::Mat1w& depth, cv::Mat1w& out)
{
    const auto fullSizePixel = [&](int row, int col) {
        // Multiplying before dividing keeps uneven scales in step: from 128 to 320 columns the
        // cells start at 0, 2, 5, 7, so blocks are 2 or 3 pixels wide and leave no gaps.
        return cv::Point(col * depth.cols / low.cols, row * depth.rows / low.rows);
    };
    for (int row = 0; row + 1 < low.rows; ++row) {
        for (int col = 0; col + 1 < low.cols; ++col) {
            const Corners labels = cellCorners(low, row, col);
            if (noneLabelled(labels))
                continue;
            const cv::Rect block(fullSizePixel(row, col), fullSizePixel(row + 1, col + 1));
            const Corners references = cornersOf(depth, block);
            labelBlock(block, depth, out, [&](int d) {
                for (size_t i = 0; i < labels.size(); ++i) {
                    // The order of the corners decides between two users of similar depth: top
                    // left, top right, bottom left, bottom right.
                    if (labels[i] != 0 && std::abs(d - references[i]) < SAME_SURFACE)
                        return labels[i];
                }
                return 0;
            });
        }
    }
}

void upsampleLabelsFractional(const cv::Mat1w& lowDepth, const cv::Mat1w& low,
                              const cv::Mat1w& depth, cv::Mat1w& out)
{
    if (low.rows < 2)
        return;
    // Two blocks in a row span `pair` pixels; if that is odd, long and short blocks alternate.
    const int pair = 2 * depth.rows / low.rows;
    // From 96 to 240 rows, `pair` is 480 / 96 = 5, and the sides alternate between 3 and 2. With
    // an even `pair` both are the same.
    const int longSide = pair - pair / 2;

    cv::Rect block(0, 0, longSide, longSide);
    for (int row = 0; row + 1 < low.rows; ++row) {
        block.x = 0;
        for (int col = 0; col + 1 < low.cols; ++col) {
            if (col > 0) {
                block.x += block.width;
                block.width = pair - block.width;
            }
            const Corners labels = cellCorners(low, row, col);
            if (!noneLabelled(labels))
                labelFractionalBlock(block, labels, cellCorners(lowDepth, row, col), depth, out);
        }
        block.y += block.height;
        block.height = pair - block.height;
    }
}

void splatLabels(const cv::Mat1w& low, const cv::Mat1w& depth, cv::Mat1w& out)
{
    if (low.rows < 2)
        return;
    const int scale = depth.rows / low.rows;
    for (int row = 0; row < low.rows; ++row) {
        for (int col = 0; col < low.cols && col * scale < depth.cols; ++col) {
            if (const int label = low(row, col)) {
                // The window reaches one cell to each side, so neighbouring windows overlap, and
                // at the first row or column it starts outside the image until it is clipped.
                const cv::Rect window((col - 1) * scale, (row - 1) * scale, 2 * scale, 2 * scale);
                labelSurface(window, label, depth(row * scale, col * scale), depth, out);
            }
        }
    }
}

void fillLabelBlocks(const cv::Mat1w& low, const cv::Mat1w& depth, cv::Mat1w& out)
{
    constexpr std::array COLUMN_FIRST{0, 2, 1, 3};

    if (low.rows < 2)
        return;
    const int scale = depth.rows / low.rows;
    for (int row = 0; row + 1 < low.rows; ++row) {
        // The strict limit on the column keeps the right-hand corners, which are read from the
        // full-size depth, inside the image.
        for (int col = 0; col + 1 < low.cols && (col + 1) * scale < depth.cols; ++col) {
            const Corners labels = cellCorners(low, row, col);
            if (noneLabelled(labels))
                continue;
            const cv::Rect block(col * scale, row * scale, scale, scale);
            if (std::count(labels.begin(), labels.end(), 0) == 0) {
                // Pixels without a reading are labelled here too, which closes small holes inside
                // a user.
                labelBlock(block, depth, out, [&](int) { return labels[0]; });
                continue;
            }
            // Labels of 0, 3, 5, 0 give 5, since bottom left comes before top right. The search
            // cannot fail, as one corner at least is labelled.
            const int corner = *std::find_if(COLUMN_FIRST.begin(), COLUMN_FIRST.end(),
                                             [&](int i) { return labels[i] != 0; });
            // With a reference of 0, the pixels without a reading would count as the same surface
            // and be labelled.
            if (const int reference = cornersOf(depth, block)[corner])
                labelSurface(block, labels[corner], reference, depth, out);
        }
    }
}

} // namespace qel::segmentation_experimental
