#pragma once

#include "preprocessing/BackgroundSubtractor.h"
#include "preprocessing/FastDepthMapPreprocessor.h"
#include "preprocessing/FastSLICPreprocessor.h"
#include "preprocessing/SegmentExtractor.h"
#include "segmentation_experimental/thread_pool.h"

#include <functional>

namespace qel::segmentation_experimental {

/// Turns a frame's working depth into segments, superpixels and a background mask, on three
/// threads that write to different fields of the frame's record.
class PreprocessingStage {
public:
    /// Afterwards every superpixel lies in exactly one segment, and no task is left running.
    void process(SegmentsInfo& info, const BackgroundSubtractor& subtractor);

private:
    using Pool = thread_pool<std::function<void()>>;

    void preprocessDepth(SegmentsInfo& info, const BackgroundSubtractor& subtractor);
    void pairSuperpixelsWithSegments(SegmentsInfo& info);
    void writeSuperpixelRecords(SegmentsInfo& info) const;

    FastSLICPreprocessor _slic;
    SuperpixelInfo _superpixels;
    FastDepthMapPreprocessor _depthPreprocessor;
    SegmentExtractor _extractor;
    Pool _slicPool{1};
    Pool _depthPool{1};
};

} // namespace qel::segmentation_experimental
