#pragma once

#include "Humanoid.h"
#include "components/Components.h"
#include "components/PointTally.h"
#include "floor/IFloorDetector.h"
#include "motion/MotionAssociation.h"
#include "segmentation/SegmentationSettings.h"
#include "segmentation_interface/Segmentation.h"
#include "tracking/UserTracker.h"

namespace qel::segmentation {

/// Takes whatever stands out from a learned background for a person, so the first frame should show
/// the empty room. The floor is part of that background; the floor detector only tells when the
/// camera has moved. A person's centre keeps the height at which they were found.
class MotionSegmentation final : public Segmentation {
public:
    static constexpr const char* TYPE_NAME = "MotionSegmentation";

    /// `pointCloud` and `floorDetector`, which may be null, must outlive the segmentation.
    MotionSegmentation(const utils::math::PointCloud* pointCloud, IFloorDetector* floorDetector,
                       const SegmentationSettings& settings, const Humanoid* humanoid);

    /// `depth` has the point cloud's size, and `labels` must still hold what the last call wrote.
    /// Returns the number of people seen.
    int process(const cv::Mat_<short>& depth, cv::Mat& labels) override;
    void removeUser(int userId) override;
    void getHumans(std::vector<HumanInfo>& humans) override;

    /// The pixels of the components whose mean lies within `radius` millimetres of `point`, times
    /// the width in metres of a pixel at the depth of `point`.
    float massNear(const Components& components, const cv::Point3f& point, float radius) const;

private:
    void reset(const cv::Mat_<short>& depth, cv::Mat& labels);
    /// Returns each id's pixels.
    std::vector<PointTally> writeLabels(const cv::Mat_<short>& depth,
                                        const MotionAssociation& association,
                                        cv::Mat_<uint16_t> labels) const;
    void learnBackground(const cv::Mat_<short>& depth, const cv::Mat_<uint16_t>& labels,
                         const HumanList& frameList);
    int updateHumans(const std::vector<PointTally>& tallies);

    const utils::math::PointCloud& _pointCloud;
    IFloorDetector* _floorDetector;
    SegmentationSettings _settings;
    MotionAssociation::Limits _limits;
    UserTracker _tracker;
    Components _components;

    cv::Mat_<short> _background; ///< 0 where none is known.
    cv::Mat_<short> _peakDepth;  ///< The greatest recent depth, which fades towards the camera.
    cv::Mat_<uint8_t> _stability;
    cv::Mat_<short> _previousDepth;

    cv::Mat_<short> _cutDepth;
    cv::Mat_<short> _motion;
};

} // namespace qel::segmentation
