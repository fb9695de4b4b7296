/*
 * Checks the closest-point geometry of segments, cylinders and depth maps against answers found
 * another way. Random segments are measured by brute force, collinear and zero-length ones by
 * hand, and the cylinder by splitting the way into a part along the axis and one across it. The
 * depth map cases use flat walls, so that the expected distance can be read off the numbers. The
 * random engines have fixed seeds, so that a failure can be repeated.
 */
#include "poseoptimization/energy/BoneGeometry.h"
#include "poseoptimization/energy/DepthSurface.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

cv::Point3f randomPoint(std::mt19937& random, float reach)
{
    std::uniform_real_distribution<float> coordinate(-reach, reach);
    return {coordinate(random), coordinate(random), coordinate(random)};
}

/// By sampling both segments every 0.1 % of their length.
float bruteForceDistance(const Segment& first, const Segment& second)
{
    // A random segment below is at most 800 * sqrt(3), about 1386, long, so its samples lie at
    // most 1.4 apart. Sampling can only overestimate the distance, by a little, which the test's
    // tolerance of 1 allows for.
    constexpr int STEPS = 1000;
    float nearest = INFINITY;
    for (int i = 0; i <= STEPS; ++i) {
        const cv::Point3f p = first.start + (first.end - first.start) * (i / float(STEPS));
        for (int j = 0; j <= STEPS; ++j) {
            const cv::Point3f q = second.start + (second.end - second.start) * (j / float(STEPS));
            nearest = std::min(nearest, squaredNorm(p - q));
        }
    }
    return std::sqrt(nearest);
}

TEST(BoneGeometry, FindsTheClosestPointsOfAnyTwoSegments)
{
    std::mt19937 random(5);
    struct Case {
        Segment first, second;
        float distance;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 20; ++i) {
        const Segment first{randomPoint(random, 400), randomPoint(random, 400)};
        const Segment second{randomPoint(random, 400), randomPoint(random, 400)};
        cases.push_back({first, second, bruteForceDistance(first, second)});
    }
    // On one line, as a straight spine's two upper bones are, in directions of every kind.
    for (int i = 0; i < 1000; ++i) {
        const cv::Point3f start = randomPoint(random, 2000), direction = randomPoint(random, 1);
        const float gap = std::uniform_real_distribution<float>(-100, 300)(random);
        // The gap is measured in lengths of `direction`, which is not normalised, hence the factor
        // in the distance. With a gap of 300 the second segment runs from 571 to 677, past the
        // first one's end at 271; with -100 it starts at 171, so the two overlap and the distance
        // is 0.
        cases.push_back({{start, start + 271 * direction},
                         {start + (271 + gap) * direction, start + (377 + gap) * direction},
                         std::max(gap, 0.f) * std::sqrt(squaredNorm(direction))});
    }
    // Segments without length, on either side, the second one beside the other's middle.
    const cv::Point3f somewhere(30, -40, 2500), up(0, 50, 0), aside(20, 0, 0);
    cases.push_back({{somewhere, somewhere}, {somewhere + up, somewhere}, 0});
    cases.push_back({{somewhere - up, somewhere + up}, {somewhere + aside, somewhere + aside}, 20});
    cases.push_back({{somewhere, somewhere}, {somewhere, somewhere}, 0});

    for (const auto& [first, second, distance] : cases) {
        const auto [onFirst, onSecond] = closestPointsOfSegments(first, second);
        // Compares the distance and not the points, because overlapping segments have many closest
        // pairs.
        EXPECT_NEAR(std::sqrt(squaredNorm(onFirst - onSecond)), distance, 1)
            << first.start << first.end << second.start << second.end;
    }
}

TEST(BoneGeometry, MeasuresTheWayToASolidCylinder)
{
    const Segment axis{{0, 0, 2000}, {0, 300, 2000}};
    constexpr float RADIUS = 50;
    std::mt19937 random(9);
    for (int i = 0; i < 2000; ++i) {
        const cv::Point3f point = randomPoint(random, 200) + cv::Point3f(0, 150, 2000);
        // Along the axis and away from it, each beyond the cylinder's extent or not at all.
        const float along = point.y, away = std::hypot(point.x, point.z - 2000);
        const float beyondEnd = std::max({0.f, -along, along - 300});
        const float beyondRim = std::max(0.f, away - RADIUS);
        // A point at (80, 340, 2000) is 40 beyond the end and 30 beyond the rim, so it is
        // hypot(40, 30) = 50 away. Inside the cylinder both parts are 0.
        const float expected = std::hypot(beyondEnd, beyondRim);

        const auto closest = BoneGeometry::closestPointOnCylinder(point, axis, RADIUS);
        EXPECT_NEAR(std::sqrt(closest.squaredDistance), expected, 1e-2) << point;
        EXPECT_NEAR(std::sqrt(squaredNorm(closest.point - point)), expected, 1e-2) << point;
    }
}

TEST(DepthSurface, LeavesAPointItCannotProjectWhereItIs)
{
    const cv::Mat depth(480, 640, CV_16U, cv::Scalar(2000));
    // The camera itself, beside it, in front of it but nearer than a millimetre, undefined, out of
    // view, and behind the surface.
    for (const Eigen::Vector3d& point :
         {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(10, 10, 0.5), Eigen::Vector3d(0.2, -0.1, 0.5),
          Eigen::Vector3d(NAN, 0, 1000), Eigen::Vector3d(1e9, 0, 1000),
          Eigen::Vector3d(0, 0, 3000)}) {
        const SurfaceMatch match = findNearestDepthMapPoint(point, 225, depth);
        // Exact equality also catches a NaN, which compares unequal to 0.
        EXPECT_EQ(match.squaredDistance, 0) << point.transpose();
    }
}

TEST(DepthSurface, ReadsAMapOfAnySizeAsTheReferenceCameraWouldSeeIt)
{
    // A wall with a step, seen from in front of it.
    cv::Mat depth(480, 640, CV_16U, cv::Scalar(2000));
    depth.colRange(0, 300).setTo(2200);
    cv::Mat halfSize;
    // Nearest-neighbour sampling keeps the two depths as they are; blending would invent depths
    // between 2000 and 2200 at the step.
    cv::resize(depth, halfSize, {320, 240}, 0, 0, cv::INTER_NEAREST);

    const Eigen::Vector3d inFront(0, 0, 1900);
    const SurfaceMatch full = findNearestDepthMapPoint(inFront, 225, depth);
    const SurfaceMatch half = findNearestDepthMapPoint(inFront, 225, halfSize);
    EXPECT_NEAR(full.point.z, 2000, 1);
    EXPECT_NEAR(std::sqrt(full.squaredDistance), 100, 5);
    EXPECT_NEAR(std::sqrt(half.squaredDistance), std::sqrt(full.squaredDistance), 5);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer::poseoptimization
