#pragma once

#include "math/Plane.h"

#include <memory>
#include <vector>

/// Fits a plane to points of which many may lie off it. Lengths are in millimetres.
class IPlaneApproximator {
public:
    using Plane = qel::utils::math::Plane;
    using Points = std::vector<cv::Point3f>;

    virtual ~IPlaneApproximator() = default;

    /// Returns the cost of the fit, and leaves `plane` as it is if none is found.
    /// `points` must not be empty.
    virtual float approximate(const Points& points, Plane& plane) = 0;

    /// The cost of the plane through `points[reference]` whose normal is `normal` + `change`.
    double planeError(const Points& points, const cv::Point3f& normal, const cv::Point3d& change,
                      int reference) const;

    /// The distance at which a point's residual is cut off.
    int threshold() const { return _threshold; }
    /// The point through which the last sampled plane passes; `NO_REFERENCE` if none was found.
    int referenceIndex() const { return _referenceIndex; }

    static constexpr int NO_REFERENCE = -1;

protected:
    explicit IPlaneApproximator(int threshold) : _threshold(threshold) {}

    int _threshold;
    int _referenceIndex = 0;
};

/// Keeps the best of a few planes through three random points. The random sequence runs on from
/// call to call.
class RANSAC_PlaneApproximator final : public IPlaneApproximator {
public:
    RANSAC_PlaneApproximator(int threshold, int iterations);

    /// Without a plane, the cost returned is four times what any plane can have.
    float approximate(const Points& points, Plane& plane) override;

private:
    cv::RNG _random;
    int _iterations;
};

/// Tilts another approximator's plane about its reference point, in equal steps along one
/// direction, for as long as that pays. The normal is not brought back to unit length. Where the
/// other finds no plane, neither does this one.
class GradientPlaneApproximator final : public IPlaneApproximator {
public:
    /// Goes on while a step of size `step` lowers the cost by more than `minimumGain`.
    GradientPlaneApproximator(std::unique_ptr<IPlaneApproximator> wrapped, float minimumGain,
                              float step);

    /// The cost returned is that of one step beyond the last taken.
    float approximate(const Points& points, Plane& plane) override;

private:
    std::optional<cv::Point3f> chooseStep(const Points& points, const cv::Point3f& normal,
                                          int reference, float cost) const;

    std::unique_ptr<IPlaneApproximator> _wrapped;
    float _minimumGain;
    float _step;
};
