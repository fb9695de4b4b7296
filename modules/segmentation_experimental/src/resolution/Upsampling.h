#pragma once

/// \file
/// Ways to bring the working-size label map `low` to full size. A full-size pixel takes the label
/// of a nearby cell of about its own depth, so that outlines follow the full-size depth edges.
/// `out` has the size of `depth` and was cleared; pixels that get no label are left alone.

#include <opencv2/core.hpp>

namespace qel::segmentation_experimental {

/// Between four cells, the first whose full-size depth is within 100 mm gives the label. Nothing
/// lies between cells beyond the last row and column of `low`, so that margin gets no labels.
void upsampleLabels(const cv::Mat1w& low, const cv::Mat1w& depth, cv::Mat1w& out);

/// For scale factors in steps of a half. Compares with the cells' own depths `lowDepth`, fills the
/// inside of a user without a depth test, and prefers the largest label.
void upsampleLabelsFractional(const cv::Mat1w& lowDepth, const cv::Mat1w& low,
                              const cv::Mat1w& depth, cv::Mat1w& out);

/// For a whole scale factor: every labelled cell paints the pixels of its depth around it.
void splatLabels(const cv::Mat1w& low, const cv::Mat1w& depth, cv::Mat1w& out);

/// For a whole scale factor: one label for each block, without a depth test inside users.
void fillLabelBlocks(const cv::Mat1w& low, const cv::Mat1w& depth, cv::Mat1w& out);

} // namespace qel::segmentation_experimental
