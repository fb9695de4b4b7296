#pragma once

#include "Humanoid.h"
#include "components/Components.h"
#include "components/PointTally.h"
#include "floor/IFloorDetector.h"
#include "segmentation/SegmentationSettings.h"
#include "segmentation_interface/Segmentation.h"
#include "tracking/UserTracker.h"

namespace qel::segmentation {

class StereoAssociation;

/// The default segmentation. It removes the floor, splits the rest against a background that it
/// learns wherever nobody is, cuts both halves into components and hands those out to people.
/// Keeping the background's components lets it hold on to somebody who merges with the background.
class StereoSegmentation final : public Segmentation {
public:
    /// `pointCloud` and `floorDetector`, which may be null, must outlive the segmentation.
    /// A positive `settings.median` must be 1, 3 or 5.
    StereoSegmentation(const utils::math::PointCloud* pointCloud, IFloorDetector* floorDetector,
                       const SegmentationSettings& settings, const Humanoid* humanoid);

    /// `depth` has the point cloud's size, and `labels` must still hold what the last call wrote.
    /// Returns the number of people who got pixels.
    int process(const cv::Mat_<short>& depth, cv::Mat& labels) override;
    /// For about a second, nobody new is found where the person stood.
    void removeUser(int userId) override;
    void getHumans(std::vector<HumanInfo>& humans) override;

private:
    void startSequence(cv::Mat& labels);
    void restartBackground(const cv::Mat_<short>& depth, cv::Mat& labels);
    void removeEdges(const cv::Mat_<short>& depth);
    /// Returns each id's pixels.
    std::vector<PointTally> writeLabels(const cv::Mat_<short>& depth,
                                        const StereoAssociation& association,
                                        cv::Mat_<uint16_t> labels);
    void learnBackground(const cv::Mat_<short>& depth, const cv::Mat_<uint16_t>& labels);
    int updateHumans(const std::vector<PointTally>& tallies);
    void follow(HumanInfo& human, const PointTally& tally) const;

    const utils::math::PointCloud& _pointCloud;
    IFloorDetector* _floorDetector;
    SegmentationSettings _settings; ///< Its counts are in pixels of the working image.
    UserTracker _tracker;
    Components _components;

    cv::Mat_<short> _background; ///< 0 where none has been learned.
    cv::Mat_<uint8_t>
        _stability; ///< Steady frames less unsteady ones since the pixel last learned.
    cv::Mat_<short> _previousDepth;

    cv::Mat_<short> _cutDepth;
    cv::Mat_<short> _foreground;
    cv::Mat_<short> _backgroundMatch;
};

} // namespace qel::segmentation
