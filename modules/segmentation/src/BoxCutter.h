#pragma once

#include "io/Json.h"
#include "math/Plane.h"
#include "segmentation_interface/Cutters.h"
#include "segmentation_interface/UserSegmentatorParams.h"

namespace qel::segmentation {

/// Confines the tracking to a box in the scene: the pixels below the plane of its bottom face are
/// cleared, and the users whose centre of mass lies outside it are dropped.
class BoxCutter final : public HardCutter, public SoftCutter {
public:
    /// A point p of the camera's frame lies at Rz(alpha) Rx(-beta) (p - centre) in the box's own.
    struct Box {
        float alpha = 0; ///< Radians.
        float beta = 0;  ///< Radians.
        float width = 0; ///< Millimetres along the box's x axis, as are the others along y and z.
        float height = 0;
        float depth = 0;
        cv::Point3f center; ///< Millimetres in the camera's frame.
    };

    /// Throws if `box` lacks one of "x", "y", "z", "width", "height", "depth", "alpha" and "beta".
    BoxCutter(const utils::io::JsonNode& box, const UserSegmentatorParams& params);
    BoxCutter(const Box& box, const UserSegmentatorParams& params);

    /// An `out` that already holds an image, of any size, keeps it and has the same pixels cleared.
    void cut(cv::Mat depth, cv::Mat& out) override;
    bool isCut(const halvane::User& user) override;

    /// False on the faces themselves.
    static bool isInside(const Box& box, const cv::Point3f& point);
    /// In the camera's frame, with a unit normal that points out of the box.
    static utils::math::Plane bottomPlane(const Box& box);

private:
    void markPixelsBelow(const cv::Mat_<uint16_t>& depth);

    Box _box;
    utils::math::Plane _bottom;
    float _horizontalFov;
    cv::Mat_<uint8_t> _mask;
};

} // namespace qel::segmentation
