#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace qel::utils::math {

/// The points p with normal . p + offset = 0, in millimetres.
struct Plane {
    cv::Point3f normal;
    float offset = 0;

    static Plane through(const cv::Point3f& point, const cv::Point3f& normal)
    {
        return {normal, -point.dot(normal)};
    }

    /// The signed distance, if the normal has unit length; positive on the normal's side.
    double residual(const cv::Point3f& point) const
    {
        return static_cast<double>(point.dot(normal)) + offset;
    }
};

/// The sum of the squared residuals, each cut off at `threshold` so that outliers weigh alike.
double truncatedCost(const std::vector<cv::Point3f>& points, const Plane& plane, double threshold);

struct PlaneFit {
    Plane plane;        ///< Its normal has unit length and does not point up.
    double cost = 0;    ///< The `truncatedCost`.
    int referenceIndex; ///< One of the points that the plane passes through.
};

/// The cheapest of `hypotheses` planes through three points drawn with `random`, the latest among
/// equals. Nothing if every triple drawn lay on a line. `points` must not be empty.
std::optional<PlaneFit> sampleBestPlane(const std::vector<cv::Point3f>& points, int hypotheses,
                                        double threshold, cv::RNG& random);

} // namespace qel::utils::math
