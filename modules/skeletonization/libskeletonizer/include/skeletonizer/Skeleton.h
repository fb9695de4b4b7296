#pragma once

#include "skeletonizer/Joint.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace qel::skeletonization::skeletonizer {

/// One user's result, and what the next frame needs to know of this one. The vectors are indexed by
/// `Joint`; they are empty until the first `reset`.
struct Skeleton {
    /// Where `lowConfidenceFrames` starts and stops counting.
    static constexpr uint8_t MAX_COUNTED_FRAMES = 5;

    /// Starts the user anew. Keeps `userId` and any orientations.
    void reset();

    int32_t userId = -1;
    bool fresh = true; ///< No frame has been finished since the last reset.
    float quality = 1; ///< The share of the joints that the FABRIK filter accepts.
    float height = 0;  ///< Millimetres; 0 if unknown.

    std::vector<float> confidences; ///< 0 for a joint that was not found.
    Joints positions;               ///< After the filter: what applications see.
    Joints rawPositions;            ///< As measured.
    std::vector<float> boneLengths; ///< Millimetres to the limb's next joint; 0 or less if unknown.
    std::vector<cv::Point3f> projectivePositions; ///< Column and row in 640 x 480, and depth.
    std::vector<cv::Point3f> normalizedPositions; ///< The same in fractions of the frame.
    std::vector<cv::Matx33f> orientations;        ///< From the joint's frame to the camera's.
    std::vector<cv::Point3f> displacements;       ///< Millimetres since the previous frame.
    std::vector<uint8_t> lowConfidenceFrames;     ///< Despite its name, a run of strong frames.
    std::vector<uint8_t> jointFlags;              ///< Set at a wrist that crosses the other.
};

} // namespace qel::skeletonization::skeletonizer
