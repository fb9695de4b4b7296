/*
 * Finds the solid point nearest to a position, given a depth map in which the space behind a
 * measured pixel may be solid. findNearestDepthMapPoint projects the position into the reference
 * frame, scans a window of pixels around it and measures to the ray behind each one.
 * segmentResidual condenses such searches along a segment into one number, while
 * distanceToRayBeyond measures to a single given ray without a map.
 */
#include "poseoptimization/energy/DepthSurface.h"

#include "ni/CoordConverter.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

using utils::ni::REFERENCE_HEIGHT;
using utils::ni::REFERENCE_WIDTH;

constexpr float FOCAL_LENGTH = utils::ni::REFERENCE_FOCAL_LENGTH;
constexpr float INVERSE_FOCAL_LENGTH = 1 / FOCAL_LENGTH;
constexpr int CENTRE_COL = REFERENCE_WIDTH / 2;
constexpr int CENTRE_ROW = REFERENCE_HEIGHT / 2;

/// Columns and rows are those of the reference frame.
uint16_t depthAt(const cv::Mat& depth, int col, int row)
{
    // Multiplying before dividing keeps the integer scaling from collapsing to 0. In a map half as
    // high as the reference frame, row 101 reads row 50.
    return depth.at<uint16_t>(row * depth.rows / REFERENCE_HEIGHT,
                              col * depth.cols / REFERENCE_WIDTH);
}

cv::Range clampedRange(double centre, double radius, int size)
{
    const auto clamped = [size](double at) {
        return static_cast<int>(std::clamp<double>(at, 0, size));
    };
    return {clamped(centre - radius), clamped(centre + radius)};
}

/// Of the ray that begins at a measured pixel, the point nearest to `point`.
cv::Point3f nearestBeyondPixel(const cv::Point3f& point, int col, int row, float z)
{
    const float mmPerPixel = z * INVERSE_FOCAL_LENGTH;
    const cv::Point3f surface((col - CENTRE_COL) * mmPerPixel, (CENTRE_ROW - row) * mmPerPixel, z);
    // The foot of `point` on the camera's ray, in units of the surface's distance. For a surface
    // at (0,0,1000), the point (30,0,1200) gives 1.2 and so (0,0,1200); (30,0,900) gives 0.9,
    // before the ray begins, and so the surface itself. `z` must not be 0.
    const float along = point.dot(surface) / squaredNorm(surface);
    return along > 1 ? surface * along : surface;
}

} // namespace

SurfaceMatch findNearestDepthMapPoint(const Eigen::Vector3d& point, float tolerance,
                                      const cv::Mat& depth)
{
    constexpr double NEAREST_MM = 1;
    constexpr double SEARCH_RADIUS_MM = 100;
    constexpr int SAMPLES_ACROSS = 30;

    const SurfaceMatch itself{toPoint(point)};
    // The lower bound on Z also keeps the division below away from zero and from points behind the
    // camera.
    if (depth.empty() || !point.allFinite() || point.z() < NEAREST_MM)
        return itself;

    const double pixelsPerMm = FOCAL_LENGTH / point.z();
    const cv::Point2d pixel(CENTRE_COL + point.x() * pixelsPerMm,
                            CENTRE_ROW - point.y() * pixelsPerMm);
    if (!cv::Rect2d(0, 0, REFERENCE_WIDTH, REFERENCE_HEIGHT).contains(pixel))
        return itself;
    const uint16_t measured = depthAt(depth, static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    // A pixel that reads 0 holds no measurement and hides nothing, so the search goes on.
    if (measured != 0 && point.z() > measured)
        return itself;

    const double radius = SEARCH_RADIUS_MM * pixelsPerMm;
    const cv::Range cols = clampedRange(pixel.x, radius, REFERENCE_WIDTH);
    const cv::Range rows = clampedRange(pixel.y, radius, REFERENCE_HEIGHT);
    // A radius of 100 pixels gives a step of 200 / 30 = 6. Near the 1-pixel minimum the window is
    // scanned in full.
    const int step = std::max(1, static_cast<int>(2 * radius) / SAMPLES_ACROSS);

    SurfaceMatch best{itself.point, NO_SURFACE};
    for (int col = cols.start; col < cols.end; col += step) {
        for (int row = rows.start; row < rows.end; row += step) {
            const uint16_t z = depthAt(depth, col, row);
            if (z == 0)
                continue;
            const cv::Point3f solid = nearestBeyondPixel(itself.point, col, row, z);
            const float squaredDistance = squaredNorm(solid - itself.point);
            // `tolerance` is a squared distance. One solid point this close ends the search,
            // whatever was found before.
            if (squaredDistance < tolerance)
                return itself;
            if (squaredDistance < best.squaredDistance)
                best = {solid, squaredDistance};
        }
    }
    return best;
}

double segmentResidual(const Eigen::Vector3d& start, const Eigen::Vector3d& end, int sampleCount,
                       float tolerance, const cv::Mat& depth)
{
    double meanSquare = 0;
    // Starting at 1 leaves out `start`: four samples lie at 1/4, 1/2, 3/4 and the end. Squared
    // distances of 0, 0, 400 and 1200 average 400 and return 20. Without samples the result is 0.
    for (int index = 1; index <= sampleCount; ++index) {
        const Eigen::Vector3d sample = start + (end - start) * index / sampleCount;
        const double squared = findNearestDepthMapPoint(sample, tolerance, depth).squaredDistance;
        meanSquare += squared / sampleCount;
    }
    return std::sqrt(meanSquare);
}

double distanceToRayBeyond(const Eigen::Vector3d& point, const Eigen::Vector3d& surface)
{
    // Before the ray begins, its first point is nearest. This also catches a `surface` at the
    // origin, which would make the division below fail. Past it, the cross product gives the
    // distance square to the ray: 50 for (30,40,1500) and a surface at (0,0,1000).
    if ((point - surface).dot(surface) <= 0)
        return (point - surface).norm();
    return point.cross(surface).norm() / surface.norm();
}

} // namespace qel::skeletonization::skeletonizer::poseoptimization
