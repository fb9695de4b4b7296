/*
 * Estimates the floor by drawing planes through random triples of ground samples and scoring each
 * against all samples of the frame. `fit` first rates the remembered plane on the new samples,
 * then lets plausible new planes compete with it. A higher score wins, and the error only breaks
 * ties. The remembered plane and the random state carry over between calls, so a result depends on
 * the frames before it.
 */
#include "floor/FloorRansac.h"

#include <cfloat>

namespace qel::segmentation_experimental {
namespace {

constexpr float MIN_REGION_CELLS = 20;
constexpr size_t POINTS_PER_HYPOTHESIS = 3;
// Reached, for example, by 15 cells of the emphasised region, which count 5 each.
constexpr float CONVINCING_SCORE = 75;

constexpr float INLIER_DISTANCE = 50;
constexpr float FAR_BELOW = 100;
constexpr double MAX_SHARE_BELOW = 0.1;
/// Inliers from the region that a plane was drawn from count this many times.
constexpr float EMPHASIS = 5;

/// False also for the normal, which is not a number, of three points in a line.
bool isPlausibleFloor(const Plane& plane)
{
    constexpr double MAX_PITCH_TANGENT = 0.577;
    constexpr double MAX_ROLL_TANGENT = 0.3;
    constexpr float MIN_CAMERA_HEIGHT = 100;

    const auto [x, y, z] = plane.normal.val;
    // The last term is the plane's height straight below or above the camera, where x and z are 0.
    // It must be at least 100 mm below.
    return std::abs(z / y) <= MAX_PITCH_TANGENT && std::abs(x / y) <= MAX_ROLL_TANGENT &&
           plane.normal.dot(plane.point) / y <= -MIN_CAMERA_HEIGHT;
}

} // namespace

std::optional<Plane> FloorRansac::fit(const GroundSamples& samples)
{
    Candidate best = baseline(samples);
    bool convinced = false;
    for (const GroundSamples::Region& region : samples.regions) {
        // Points times weight is roughly the region's cell count before thinning. Smaller regions
        // still take part in the scoring.
        if (region.points.size() * region.weight < MIN_REGION_CELLS)
            continue;
        for (size_t i = 0; i < region.points.size() / POINTS_PER_HYPOTHESIS; ++i) {
            const Plane plane = drawPlane(region.points);
            if (!isPlausibleFloor(plane))
                continue;
            const Candidate candidate = scored(plane, samples, region);
            // Any convincing new plane will do, even one that loses to the remembered plane. The
            // result may thus be the old plane, confirmed by new evidence.
            convinced |= candidate.score >= CONVINCING_SCORE;
            if (candidate.isBetterThan(best))
                best = candidate;
        }
    }

    // Runs even when nothing was convincing, so later calls can build on a weaker plane. The
    // stored score may stem from an earlier frame.
    if (best.isBetterThan(_memory))
        _memory = best;
    return convinced ? std::optional(best.plane) : std::nullopt;
}

FloorRansac::Candidate FloorRansac::baseline(const GroundSamples& samples) const
{
    Candidate best{_memory.plane, 0, FLT_MAX};
    // No usable plane is remembered yet. A score of 0 with the largest error loses to every plane
    // that has inliers.
    if (_memory.score <= 1)
        return best;
    // Rated once with each region emphasised, so that it gets the same bonus as a new plane.
    for (const GroundSamples::Region& region : samples.regions) {
        const Candidate candidate = scored(_memory.plane, samples, region);
        if (candidate.isBetterThan(best))
            best = candidate;
    }
    return best;
}

// Needs at least three points, which the loop bound in `fit` guarantees. The ranges keep a < b <
// c: with 10 points a is at most 7, and a = 7 forces b = 8 and c = 9.
Plane FloorRansac::drawPlane(const std::vector<cv::Vec3f>& points)
{
    const size_t count = points.size();
    const size_t a = _random() % (count - 2);
    const size_t b = a + 1 + _random() % (count - 2 - a);
    const size_t c = b + 1 + _random() % (count - 1 - b);
    const cv::Vec3f normal = (points[b] - points[a]).cross(points[c] - points[a]);
    return Plane{normal / cv::norm(normal), points[a]}.upward();
}

FloorRansac::Candidate FloorRansac::scored(const Plane& plane, const GroundSamples& samples,
                                           const GroundSamples::Region& emphasised)
{
    float inliers = 0;
    float squaredError = 0;
    float below = 0;
    float farBelow = 0;

    for (const GroundSamples::Region& region : samples.regions) {
        const float weight = region.weight;
        for (const cv::Vec3f& point : region.points) {
            const float elevation = plane.elevationOf(point);
            // Samples more than 50 mm above the plane count neither for nor against it, as objects
            // stand on a floor.
            if (elevation < -FAR_BELOW) {
                farBelow += weight;
            } else if (elevation < -INLIER_DISTANCE) {
                below += weight;
            } else if (std::abs(elevation) < INLIER_DISTANCE) {
                inliers += &region == &emphasised ? EMPHASIS * weight : weight;
                squaredError += elevation * elevation * weight * weight;
            }
        }
    }
    for (const cv::Vec3f& point : samples.scattered) {
        const float elevation = plane.elevationOf(point);
        farBelow += elevation < -FAR_BELOW;
        below += elevation < -INLIER_DISTANCE;
        if (std::abs(elevation) < INLIER_DISTANCE) {
            ++inliers;
            squaredError += elevation * elevation;
        }
    }

    // The larger of the two sums decides, not their total: with 200 inliers the limit is 20, so 15
    // below and 15 far below still pass. Without the test for 0, a plane that touches nothing
    // could pass.
    if (inliers == 0 || std::max(below, farBelow) > MAX_SHARE_BELOW * inliers)
        return {plane, -1, -1};
    return {plane, inliers, std::sqrt(squaredError)};
}

} // namespace qel::segmentation_experimental
