#pragma once

#include "skeletonizer/Skeleton.h"

#include <optional>

namespace qel::skeletonization::skeletonizer {

/// Tells from a record's `positions` how far the user has turned from facing the camera.
class AngleProvider {
public:
    virtual ~AngleProvider() = default;

    /// Degrees from -90 to 90; positive when the shoulder at the larger x is the farther one.
    virtual float compute(const Skeleton& skeleton) const = 0;
    /// Whether the joints that `compute` reads are confident.
    virtual bool canCompute(const Skeleton& skeleton) const = 0;
};

/// By the line through the shoulders.
class TwoPointAngleProvider : public AngleProvider {
public:
    float compute(const Skeleton& skeleton) const override;
    bool canCompute(const Skeleton& skeleton) const override;
};

/// By the plane through the shoulders and the torso.
class ThreePointAngleProvider : public AngleProvider {
public:
    float compute(const Skeleton& skeleton) const override;
    bool canCompute(const Skeleton& skeleton) const override;

    /// The turn of the plane through three points about the vertical: nothing if two of them
    /// coincide, and 90 if they lie on a line or in a level plane.
    static std::optional<float> computePlaneAngle(const cv::Point3f& p1, const cv::Point3f& p2,
                                                  const cv::Point3f& p3);
};

/// By the mean of the four planes that the shoulders and the hips span.
class FourPointAngleProvider : public ThreePointAngleProvider {
public:
    float compute(const Skeleton& skeleton) const override;
    bool canCompute(const Skeleton& skeleton) const override;
};

} // namespace qel::skeletonization::skeletonizer
