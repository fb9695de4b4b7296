#pragma once

#include "Humanoid.h"
#include "floor/IFloorDetector.h"
#include "math/PointCloud.h"
#include "segmentation/SegmentationSettings.h"
#include "segmentation_interface/Segmentation.h"

#include <memory>

namespace qel::segmentation {

/// `input` times `scaleFactor`, truncated; it may come out empty. The product is formed in float:
/// in double, a factor such as 0.7f would lose a pixel.
cv::Size scaledSize(cv::Size input, float scaleFactor);

/// The size at which frames of size `input` are segmented; at least one pixel.
cv::Size workingSize(cv::Size input, float scaleFactor);

/// A classic segmentation together with all that it borrows, for frames of one size.
class ClassicPipeline {
public:
    /// An unknown type of segmentation gives the Stereo one; an unknown floor detector gives none.
    ClassicPipeline(const SegmentationSettings& settings, cv::Size inputSize);
    ClassicPipeline(const ClassicPipeline&) = delete;
    ClassicPipeline& operator=(const ClassicPipeline&) = delete;

    cv::Size inputSize() const { return _inputSize; }
    Segmentation& segmentation() { return *_segmentation; }
    /// May be null.
    const IFloorDetector* floorDetector() const { return _floorDetector.get(); }

    /// `depth` is CV_16UC1 at the working size. The labels stay valid until the next call.
    const cv::Mat& process(const cv::Mat& depth);

private:
    std::unique_ptr<Segmentation> makeSegmentation(const SegmentationSettings& settings) const;

    cv::Size _inputSize;
    utils::math::PointCloud _pointCloud;
    std::unique_ptr<IFloorDetector> _floorDetector;
    Humanoid _humanoid;
    std::unique_ptr<Segmentation> _segmentation;
    cv::Mat_<short> _signedDepth;
    cv::Mat _labels; ///< The segmentation reads them back in the next frame.
};

} // namespace qel::segmentation
