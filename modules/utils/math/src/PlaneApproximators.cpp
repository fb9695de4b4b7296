#include "math/PlaneApproximators.h"

#include <cmath>

namespace math = qel::utils::math;

double IPlaneApproximator::planeError(const Points& points, const cv::Point3f& normal,
                                      const cv::Point3d& change, int reference) const
{
    const Plane plane = Plane::through(points[reference], cv::Point3d(normal) + change);
    return math::truncatedCost(points, plane, _threshold);
}

RANSAC_PlaneApproximator::RANSAC_PlaneApproximator(int threshold, int iterations)
    : IPlaneApproximator(threshold), _iterations(iterations)
{}

float RANSAC_PlaneApproximator::approximate(const Points& points, Plane& plane)
{
    const auto fit = math::sampleBestPlane(points, _iterations, _threshold, _random);
    // Without a plane there is nothing for a refinement to start from.
    _referenceIndex = fit ? fit->referenceIndex : NO_REFERENCE;
    if (!fit)
        return static_cast<float>(4.0 * _threshold * _threshold * points.size());
    plane = fit->plane;
    return static_cast<float>(fit->cost);
}

GradientPlaneApproximator::GradientPlaneApproximator(std::unique_ptr<IPlaneApproximator> wrapped,
                                                     float minimumGain, float step)
    : IPlaneApproximator(wrapped->threshold()),
      _wrapped(std::move(wrapped)),
      _minimumGain(minimumGain),
      _step(step)
{}

float GradientPlaneApproximator::approximate(const Points& points, Plane& plane)
{
    constexpr int MAX_STEPS = 50;

    const float initialCost = _wrapped->approximate(points, plane);
    const int reference = _wrapped->referenceIndex();
    if (reference < 0 || static_cast<size_t>(reference) >= points.size())
        return initialCost;
    const std::optional<cv::Point3f> step =
        chooseStep(points, plane.normal, reference, initialCost);
    if (!step)
        return initialCost;

    cv::Point3f normal = plane.normal;
    float cost = initialCost;
    for (int i = 0; i < MAX_STEPS; ++i) {
        const float previousCost = cost;
        normal += *step;
        cost = static_cast<float>(planeError(points, normal, *step, reference));
        if (previousCost - cost <= _minimumGain)
            break;
    }
    if (cost < initialCost)
        plane = Plane::through(points[reference], normal);
    return cost;
}

/// Each axis gets the downhill sign, and a share of the step that follows the cost found along it.
std::optional<cv::Point3f> GradientPlaneApproximator::chooseStep(const Points& points,
                                                                 const cv::Point3f& normal,
                                                                 int reference, float cost) const
{
    cv::Vec3f direction;
    float total = 0;
    for (int axis = 0; axis < 3; ++axis) {
        cv::Vec3d probe;
        probe[axis] = _step;
        const auto probed = static_cast<float>(planeError(points, normal, probe, reference));
        direction[axis] = probed > cost ? -probed : probed;
        total += probed;
    }
    if (total == 0)
        return std::nullopt;
    return cv::Point3f(direction * _step) / total;
}
