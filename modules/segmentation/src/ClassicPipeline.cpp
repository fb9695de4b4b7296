/*
 * Builds one classic segmentation with the point cloud and floor detector that it borrows, and
 * runs it frame by frame. The configured names choose the detector and the variant, and the point
 * cloud is laid out for the working size. Each frame is converted to signed depth and segmented
 * into a label image that persists, so that one frame's labels are there for the next.
 */
#include "ClassicPipeline.h"

#include "floor/AdaptiveFloorDetector.h"
#include "floor/FloorDetector.h"
#include "motion/MotionSegmentation.h"
#include "ni/CoordConverter.h"
#include "pcl/PCLSegmentation.h"
#include "simple/SimpleSegmentation.h"
#include "stereo/StereoSegmentation.h"

#include <algorithm>

namespace qel::segmentation {
namespace {

using utils::math::PointCloud;

// The focal length and the height are converted to an image of the reference width, whatever the
// working size is. Were that width 640, an input of 1280 x 960 with a focal length of 1000 would
// give 500 and 480.
PointCloud makePointCloud(const SegmentationSettings& settings, cv::Size input)
{
    const cv::Size size = workingSize(input, settings.scaleFactor);
    const double toReference = double{utils::ni::REFERENCE_WIDTH} / input.width;
    return {size.width, size.height, static_cast<float>(settings.focalLength * toReference),
            input.height * toReference};
}

std::unique_ptr<IFloorDetector> makeFloorDetector(const SegmentationSettings& settings,
                                                  const PointCloud& pointCloud)
{
    std::unique_ptr<IFloorDetector> detector;
    if (settings.floorDetectorType == "FloorDetector")
        detector = std::make_unique<FloorDetector>(settings);
    else if (settings.floorDetectorType == "AdaptiveFloorDetector")
        detector = std::make_unique<AdaptiveFloorDetector>();
    if (detector)
        detector->setPointCloud(&pointCloud);
    return detector;
}

} // namespace

cv::Size scaledSize(cv::Size input, float scaleFactor)
{
    return {utils::ni::truncate(static_cast<float>(input.width) * scaleFactor),
            utils::ni::truncate(static_cast<float>(input.height) * scaleFactor)};
}

// A 640 x 480 input at 0.001 truncates to 0 x 0 and is lifted to 1 x 1 here.
cv::Size workingSize(cv::Size input, float scaleFactor)
{
    const cv::Size size = scaledSize(input, scaleFactor);
    return {std::max(size.width, 1), std::max(size.height, 1)};
}

// The order of the members matters: the detector, the humanoid and the segmentation take pointers
// to the point cloud, so it is built before them and destroyed after them. The labels start at 0,
// so the first frame finds no earlier person.
ClassicPipeline::ClassicPipeline(const SegmentationSettings& settings, cv::Size inputSize)
    : _inputSize(inputSize),
      _pointCloud(makePointCloud(settings, inputSize)),
      _floorDetector(makeFloorDetector(settings, _pointCloud)),
      _humanoid{&_pointCloud, static_cast<float>(settings.maxDistance)},
      _segmentation(makeSegmentation(settings)),
      _labels(cv::Mat::zeros(_pointCloud.size(), CV_16UC1))
{}

std::unique_ptr<Segmentation>
ClassicPipeline::makeSegmentation(const SegmentationSettings& settings) const
{
    const std::string& type = settings.segmentationType;
    IFloorDetector* floor = _floorDetector.get();
    if (type == SimpleSegmentation::TYPE_NAME)
        return std::make_unique<SimpleSegmentation>(&_pointCloud, settings, &_humanoid);
    if (type == MotionSegmentation::TYPE_NAME)
        return std::make_unique<MotionSegmentation>(&_pointCloud, floor, settings, &_humanoid);
    if (type == PCLSegmentation::TYPE_NAME)
        return std::make_unique<PCLSegmentation>(&_pointCloud, settings);
    // Unknown names end here too, and checkForType applies the Stereo rule for the median to them.
    // `floor` may be null.
    return std::make_unique<StereoSegmentation>(&_pointCloud, floor, settings, &_humanoid);
}

const cv::Mat& ClassicPipeline::process(const cv::Mat& depth)
{
    // The conversion saturates: a depth of 40000 becomes 32767 instead of wrapping to a negative
    // number.
    depth.convertTo(_signedDepth, CV_16S);
    _segmentation->process(_signedDepth, _labels);
    return _labels;
}

} // namespace qel::segmentation
