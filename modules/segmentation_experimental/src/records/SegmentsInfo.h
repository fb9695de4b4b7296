#pragma once

#include "records/Camera.h"
#include "records/DepthSegment.h"
#include "records/SuperpixelRecord.h"

#include <map>
#include <vector>

namespace qel::segmentation_experimental {

/// Everything that is known of the current frame. Each step overwrites its own fields, so one
/// record serves all frames. All images have the working size; copy one to keep it.
struct SegmentsInfo {
    /// The real-world point at a pixel of the working depth; 0 outside the image.
    cv::Point3f pointAt(cv::Point pixel) const
    {
        const bool inside = cv::Rect({}, workingDepth.size()).contains(pixel);
        return camera.toRealWorld(pixel, inside ? workingDepth(pixel) : 0);
    }

    UserSegmentatorParams params;
    /// Something is so near that the depth is not to be learnt from. Written while the last frame's
    /// tasks still run, so none of them may read it.
    bool nearRange = false;
    cv::Mat1w workingDepth; ///< Millimetres; 0 for no measurement, floor and static background.
    /// Written by the segment extraction, so the tasks that run beside it may not read it.
    Camera camera;

    std::vector<int> depthLevels;  ///< The depth at which each level starts, ascending.
    std::vector<int> depthToLevel; ///< By depth.
    cv::Mat1w levelMap;            ///< 0 for no level.

    cv::Mat1w segmentLabels;              ///< 0 for no segment.
    int segmentCount = 0;                 ///< No value of `segmentLabels` is larger.
    SegmentList segments;                 ///< As extracted, by ascending id.
    SegmentList reservedSegments;         ///< The four borders.
    std::map<int, SegmentPtr> segmentMap; ///< All of these and the split pieces, by id.

    cv::Mat1w superpixelLabels;                ///< 0 for no superpixel.
    std::vector<int> superpixelSegments;       ///< By superpixel: its segment, 0 for none.
    std::vector<SuperpixelRecord> superpixels; ///< Stale where a superpixel has no segment.

    cv::Mat1b scratchMask; ///< 1 in the shadows of a structured-light projector.

    cv::Mat1b backgroundMask;  ///< 1 where the depth matches the learnt background.
    cv::Mat1f backgroundModel; ///< Millimetres; shares the subtractor's pixels.
    int backgroundFrames = 0;  ///< Frames that a static model has been calibrated on.
};

} // namespace qel::segmentation_experimental
