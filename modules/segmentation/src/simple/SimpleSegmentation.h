#pragma once

#include "Humanoid.h"
#include "math/PointCloud.h"
#include "segmentation/SegmentationSettings.h"
#include "segmentation_interface/Segmentation.h"

namespace qel::segmentation {

/// A diagnostic search for people from above, which reports nobody. Somebody standing piles up many
/// points over a small patch of floor, so the peaks of that density are shown as candidates, in the
/// windows "scene" and "frame".
class SimpleSegmentation final : public Segmentation {
public:
    static constexpr const char* TYPE_NAME = "SimpleSegmentation";

    /// `pointCloud` must outlive the segmentation. `settings.maxDistance` must be at least 20.
    SimpleSegmentation(const utils::math::PointCloud* pointCloud,
                       const SegmentationSettings& settings, const Humanoid* humanoid);

    /// `depth` has the point cloud's size. Leaves `labels` alone and returns 0.
    int process(const cv::Mat_<short>& depth, cv::Mat& labels) override;
    void removeUser(int /*userId*/) override {}
    /// Clears `humans`.
    void getHumans(std::vector<HumanInfo>& humans) override { humans.clear(); }

    /// The last frame's candidates as x and z in millimetres.
    const std::vector<cv::Point2f>& candidates() const { return _candidates; }

private:
    struct Peak {
        cv::Point cell;
        int density;
    };

    int centerColumn() const { return _topView.cols / 2; }
    void countPoints(const cv::Mat_<short>& depth);
    std::vector<Peak> findPeaks();
    static void offerPeak(cv::Point cell, float density, float threshold, std::vector<Peak>& peaks);
    void showFrame(const cv::Mat_<short>& depth) const;
    void showScene(const std::vector<cv::Point2f>& centers) const;

    const utils::math::PointCloud& _pointCloud;
    int _maxDistance;
    float _peakThreshold;
    cv::Mat _x, _y;
    /// Points by depth and X, in cells of 10 mm and modulo 256.
    cv::Mat_<uint8_t> _topView;
    /// The points around each cell, made up for their distance: 0, or from 500 to 7000.
    cv::Mat_<int> _density;
    std::vector<cv::Point2f> _candidates;
};

/// Moves `point` to the centre of mass of the window around it, for as long as that window gains
/// mass and stays inside `density`.
cv::Point2f meanShift(const cv::Mat_<int>& density, cv::Point2f point, float halfSize,
                      int maxIterations);

} // namespace qel::segmentation
