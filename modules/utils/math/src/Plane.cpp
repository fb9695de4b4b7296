#include "math/Plane.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace qel::utils::math {
namespace {

std::optional<Plane> planeOfTriangle(const cv::Point3f& a, const cv::Point3f& b,
                                     const cv::Point3f& c)
{
    const cv::Point3f normal = (c - a).cross(b - a);
    const float length = std::sqrt(normal.dot(normal));
    if (!(length > 0))
        return std::nullopt;
    return Plane::through(a, normal / (normal.y > 0 ? -length : length));
}

} // namespace

double truncatedCost(const std::vector<cv::Point3f>& points, const Plane& plane, double threshold)
{
    double cost = 0;
    for (const cv::Point3f& point : points) {
        const double residual = plane.residual(point);
        cost += std::min(threshold * threshold, residual * residual);
    }
    return cost;
}

std::optional<PlaneFit> sampleBestPlane(const std::vector<cv::Point3f>& points, int hypotheses,
                                        double threshold, cv::RNG& random)
{
    assert(!points.empty());
    const auto draw = [&] { return static_cast<int>(random.next() % points.size()); };

    std::optional<PlaneFit> best;
    for (int i = 0; i < hypotheses; ++i) {
        const int first = draw();
        const int second = draw();
        const int third = draw();
        const auto plane = planeOfTriangle(points[first], points[second], points[third]);
        if (!plane)
            continue;
        const double cost = truncatedCost(points, *plane, threshold);
        if (!best || cost <= best->cost)
            best = PlaneFit{*plane, cost, first};
    }
    return best;
}

} // namespace qel::utils::math
