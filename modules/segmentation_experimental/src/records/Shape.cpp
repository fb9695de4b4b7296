/*
 * Derives a point set's covariance from its summed products, and its principal axes from that,
 * without revisiting the points.
 */
#include "records/Shape.h"

#include <cmath>

namespace qel::segmentation_experimental {

cv::Matx33f covarianceOf(const Moments& moments, int pointCount, const cv::Point3f& mean)
{
    // Mean of the products minus product of the means: for x values 1 and 3 this is 5 - 4 = 1.
    const Moments central = moments / pointCount - momentsOf(mean);
    const auto [xx, yy, zz, xy, xz, yz] = central.val;
    return {xx, xy, xz, xy, yy, yz, xz, yz, zz};
}

Axes principalAxes(const cv::Matx33f& covariance)
{
    cv::Vec3f variances;
    cv::Matx33f directions;
    // OpenCV returns the eigenvalues in descending order with the eigenvectors as rows, which puts
    // the longest axis first.
    cv::eigen(covariance, variances, directions);

    Axes axes;
    for (int i = 0; i < 3; ++i) {
        // Rounding can leave the variance across a flat shape just below 0.
        const float deviation = std::sqrt(std::max(variances[i], 0.f));
        axes[i] = cv::Point3f(directions(i, 0), directions(i, 1), directions(i, 2)) * deviation;
    }
    return axes;
}

} // namespace qel::segmentation_experimental
