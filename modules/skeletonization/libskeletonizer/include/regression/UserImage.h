#pragma once

#include "normalization/DepthMapNormalizer.h"

#include <optional>

namespace qel::skeletonization::skeletonizer {

/// One frame's normalised images of a user, as evidence for or against real-world points. A point
/// behind the camera or outside the images has no evidence for it.
class UserImage {
public:
    /// `mask` and `fullDepth` are the latest results of `normalizer`. All four are borrowed.
    UserImage(const cv::Mat& mask, const cv::Mat& fullDepth,
              const utils::ni::CoordConverter& converter,
              const utils::normalization::DepthMapNormalizer& normalizer)
        : _mask(mask), _fullDepth(fullDepth), _converter(converter), _normalizer(normalizer)
    {}

    /// The user's size relative to the bodies that the forest was trained on.
    double bodyScale() const { return _normalizer.depthScale > 0 ? 1 / _normalizer.depthScale : 1; }

    bool isOnSilhouette(const cv::Point3f& point) const;

    /// The longest stretch for which the line between two points leaves the silhouette before it
    /// enters it again, as a share of what the image shows of the line; 1 if that is nothing.
    float gapShare(const cv::Point3f& from, const cv::Point3f& to) const;

    /// Whether any surface within `radius` to the sides of `point` lies in front of it, or less
    /// than `tolerance` behind it. Both are millimetres.
    bool hasSurfaceAt(const cv::Point3f& point, float radius, float tolerance) const;

private:
    /// Column, row and depth in the normalised images.
    std::optional<cv::Point3f> project(const cv::Point3f& point) const;
    std::optional<cv::Point> pixelOf(const cv::Point3f& point) const;

    const cv::Mat& _mask;
    const cv::Mat& _fullDepth;
    const utils::ni::CoordConverter& _converter;
    const utils::normalization::DepthMapNormalizer& _normalizer;
};

} // namespace qel::skeletonization::skeletonizer
