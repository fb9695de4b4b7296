#pragma once

#include "tracking/matching/Splitter.h"

namespace qel::segmentation_experimental {

/// Gives each superpixel to whoever was nearest to it in the frame before, or to nobody if it is
/// background, and then outvotes lone dissenters. Needs the distances of `SuperpixelIntersector`.
class SuperpixelSplitter : public Splitter {
public:
    bool split(const DepthSegment& segment, const SegmentsInfo& info, TrackingInfo& tracking,
               const std::vector<int>& candidates) override;

private:
    using Graph = std::vector<std::vector<int>>;

    void buildAdjacency(const DepthSegment& segment, const SegmentsInfo& info);
    void assignBackground(const DepthSegment& segment, const SegmentsInfo& info);
    void linkNearestNeighbours(const DepthSegment& segment, const SegmentsInfo& info);
    void smooth(const DepthSegment& segment);
    void outvoteDissenters(const std::vector<int>& component);
    void writeLabels(const DepthSegment& segment, const SegmentsInfo& info,
                     cv::Mat1w& labels) const;

    // All by superpixel, and kept between calls only for their storage.
    Graph _adjacency;    ///< The segment's superpixels that share a border.
    Graph _nearestLinks; ///< Each with its nearest neighbour in space, in both directions.
    std::vector<int> _assignment;
    std::vector<uint8_t> _isBackground;
};

} // namespace qel::segmentation_experimental
