#pragma once

#include "floor/IFloorDetector.h"

#include <optional>

namespace qel::segmentation {

/// Takes the floor out without fitting a plane, and so reports none. Whatever is seen lowest in the
/// image at some depth stands on the floor or is the floor, so each frame gives a floor line: the
/// image row against the depth, for each narrow band of columns.
class AdaptiveFloorDetector final : public IFloorDetector {
public:
    void setPointCloud(const utils::math::PointCloud* pointCloud) override;
    void detect(const cv::Mat_<short>& /*depth*/) override {}
    /// Also removes whatever lies at 8 m or beyond.
    void cutFloor(const cv::Mat_<short>& depth, cv::Mat_<short>& out, int margin) override;
    int floorChanged() const override { return _countdown; }
    void getFloor(cv::Point3f& /*point*/, cv::Point3f& /*normal*/) const override {}
    void getFloorProjective(cv::Point3f& /*point*/, cv::Point3f& /*normal*/) const override {}

private:
    /// How the floor line runs where it is seen to climb gently.
    struct Slope {
        int meanBin;
        float rowsPerBin;
    };

    int bandOf(int column) const;
    void findLowestRows(const cv::Mat_<short>& depth);
    void buildFloorModel(int minimumEvidence);
    std::optional<Slope> measureSlope(float maxRise, int minimumEvidence) const;
    void lowerToFollow(int bin, int neighbourBin, float rows);
    void levelAcrossBands(int tolerance);
    void keepAboveFloor(const cv::Mat_<short>& depth, cv::Mat_<short>& out) const;

    int _countdown = SETTLING_FRAMES;
    /// By depth bin and band: the image row at and below which a pixel is floor.
    cv::Mat_<float> _model;
    const utils::math::PointCloud* _pointCloud = nullptr;
};

} // namespace qel::segmentation
