#pragma once

#include "floor/IFloorDetector.h"
#include "math/PlaneApproximators.h"
#include "segmentation/SegmentationSettings.h"

#include <array>
#include <memory>
#include <vector>

namespace qel::segmentation {

/// Models the floor as a plane. The scene is binned as seen from above, the lowest point of each
/// bin is kept, and a plane is sampled from those that are level with their neighbours. A plane
/// replaces the known one only after ten frames have spoken against that.
class FloorDetector final : public IFloorDetector {
public:
    using Plane = utils::math::Plane;

    explicit FloorDetector(const SegmentationSettings& settings);

    void setPointCloud(const utils::math::PointCloud* pointCloud) override;
    void detect(const cv::Mat_<short>& depth) override;
    void cutFloor(const cv::Mat_<short>& depth, cv::Mat_<short>& out, int margin) override;
    int floorChanged() const override { return _countdown; }
    void getFloor(cv::Point3f& point, cv::Point3f& normal) const override;
    void getFloorProjective(cv::Point3f& point, cv::Point3f& normal) const override;

    /// The normal points down, so the offset is minus the camera's height: -10000 without a floor.
    const Plane& getPlane() const { return _plane; }

    /// Whether no more than a few of the last frame's candidates lie well above `rival`.
    bool leavesFewAbove(const Plane& rival) const;
    /// Whether `rival` fits the last frame's candidates at least half as well as the known floor.
    bool fitsComparably(const Plane& rival) const;
    /// Debug view of the last frame's candidates: green on the floor, red above it, blue below.
    void showCandidates() const;

private:
    static constexpr float NO_FLOOR_OFFSET = -10000;
    static constexpr int PROBE_COUNT = 20;

    bool hasFloor() const { return _plane.offset > NO_FLOOR_OFFSET; }
    bool meetsOpticalAxis() const;
    void fillGrid(const cv::Mat_<short>& depth);
    void enterIntoGrid(const cv::Point3f& point);
    void collectCandidates();
    std::optional<Plane> proposePlane() const;
    float disagreementWith(const Plane& plane) const;
    void adopt(const Plane& plane);
    void renderFloorDepth();

    float _maxError;
    const utils::math::PointCloud* _pointCloud = nullptr;
    /// A finer fit than the frame-by-frame search needs.
    std::unique_ptr<IPlaneApproximator> _approximator;

    cv::Mat_<cv::Point3f> _grid; ///< The lowest point by depth and X; all 0 in an empty cell.
    std::vector<cv::Point3f> _candidates;

    Plane _plane{{0, -1, 0}, NO_FLOOR_OFFSET};
    std::array<int, PROBE_COUNT> _expectedHeights{}; ///< The floor's Y at the probe depths.
    cv::Mat_<short> _floorDepth; ///< The depth beyond which a pixel is floor; 32767 for never.
    int _disagreements = 0;
    int _countdown = SETTLING_FRAMES;
};

} // namespace qel::segmentation
