#include "math/PlaneApproximators.h"
#include "math/PointCloud.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel::utils::math {
namespace {

constexpr float FOCAL_LENGTH = 575.816f;

TEST(PointCloud, SeesTheSameWorldAtEveryScale)
{
    const PointCloud full(640, 480, FOCAL_LENGTH);
    EXPECT_EQ(full.cx(), 320);
    EXPECT_EQ(full.cy(), 240);
    EXPECT_EQ(full.pointAt(320, 240, 1000), cv::Point3f(0, 0, 1000));
    EXPECT_FLOAT_EQ(full.xFactor(0), -320 / FOCAL_LENGTH);
    EXPECT_FLOAT_EQ(full.yFactor(0), 240 / FOCAL_LENGTH);

    const PointCloud half(320, 240, FOCAL_LENGTH);
    EXPECT_EQ(full.project({100, 0, 1000}).x, 377);
    EXPECT_EQ(half.project({100, 0, 1000}).x, 188);
    EXPECT_EQ(PointCloud(321, 240, FOCAL_LENGTH).cx(), 160);

    // A frame that is not 4:3, given its own height at a width of 640.
    const PointCloud wide(352, 288, FOCAL_LENGTH, 288 * 640.0 / 352);
    const cv::Point3f point(-300, 450, 2500);
    const cv::Point pixel = wide.project(point);
    EXPECT_LT(cv::norm(wide.pointAt(pixel.x, pixel.y, point.z) - point), 2 * 2500 / 330.0);
}

TEST(PointCloud, ProjectsByTruncation)
{
    const PointCloud cloud(640, 480, FOCAL_LENGTH);
    const float z = 1000;
    EXPECT_EQ(cloud.project({-0.1f * z / FOCAL_LENGTH, 0, z}).x, 319);
    EXPECT_EQ(cloud.project({0.9f * z / FOCAL_LENGTH, 0, z}).x, 320);
}

TEST(PointCloud, ComputesCoordinateImages)
{
    const PointCloud cloud(4, 2, FOCAL_LENGTH);
    const cv::Mat depth = (cv::Mat_<uint16_t>(2, 4) << 0, 1000, 2000, 65535, 0, 1, 2, 3);
    cv::Mat x, y;
    cloud.computeX(depth, x);
    cloud.computeY(depth, y);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            const cv::Point3f point = cloud.pointAt(column, row, depth.at<uint16_t>(row, column));
            EXPECT_FLOAT_EQ(x.at<float>(row, column), point.x);
            EXPECT_FLOAT_EQ(y.at<float>(row, column), point.y);
        }
    }
    EXPECT_EQ(x.at<float>(0, 0), 0);
}

/// Points on the floor of a room 1200 mm below a camera pitched down, with some points above it.
std::vector<cv::Point3f> floorWithClutter(const Plane& floor, double clutterShare, cv::RNG& rng)
{
    const cv::Point3f along = floor.normal.cross(cv::Point3f(1, 0, 0));
    std::vector<cv::Point3f> points;
    for (int i = 0; i < 400; ++i) {
        const cv::Point3f onFloor = floor.normal * -floor.offset +
                                    cv::Point3f(rng.uniform(-2000.f, 2000.f), 0, 0) +
                                    along * rng.uniform(-1500.f, 1500.f);
        const float lift =
            rng.uniform(0., 1.) < clutterShare ? rng.uniform(-1500.f, -200.f) : rng.gaussian(5);
        points.push_back(onFloor + floor.normal * lift);
    }
    return points;
}

TEST(PlaneApproximators, FindAPlaneAmongOutliers)
{
    const cv::Point3f down(0, -std::cos(0.15f), -std::sin(0.15f));
    const Plane floor{down, -1200};
    cv::RNG rng(2);
    const std::vector<cv::Point3f> points = floorWithClutter(floor, 0.2, rng);

    RANSAC_PlaneApproximator sampler(50, 23);
    GradientPlaneApproximator refiner(std::make_unique<RANSAC_PlaneApproximator>(50, 23), 15,
                                      0.0001f);
    for (IPlaneApproximator* approximator :
         {static_cast<IPlaneApproximator*>(&sampler), static_cast<IPlaneApproximator*>(&refiner)}) {
        Plane plane;
        const float cost = approximator->approximate(points, plane);
        const double cosine = plane.normal.dot(down) / cv::norm(plane.normal);
        EXPECT_LT(std::acos(std::min(cosine, 1.0)), 1 * CV_PI / 180);
        EXPECT_NEAR(plane.offset / cv::norm(plane.normal), -1200, 10);
        EXPECT_LE(plane.normal.y, 0);
        EXPECT_LT(cost, 0.3 * 400 * 2500);
    }
}

TEST(PlaneApproximators, LeaveThePlaneAloneOnPointsInALine)
{
    std::vector<cv::Point3f> points;
    for (int i = 0; i < 300000; ++i)
        points.emplace_back(static_cast<float>(i % 1000), 0, 2000);
    const Plane untouched{{1, 2, 3}, 4};

    RANSAC_PlaneApproximator sampler(50, 23);
    Plane plane = untouched;
    // Four times what the worst plane would cost, which no longer fits an int.
    EXPECT_FLOAT_EQ(sampler.approximate(points, plane), 4.0f * 2500 * 300000);
    EXPECT_EQ(plane.normal, untouched.normal);
    EXPECT_EQ(plane.offset, untouched.offset);

    GradientPlaneApproximator refiner(std::make_unique<RANSAC_PlaneApproximator>(50, 23), 15,
                                      0.0001f);
    refiner.approximate(points, plane);
    EXPECT_EQ(plane.normal, untouched.normal);
}

TEST(PlaneApproximators, CutOffEachResidualAtTheThreshold)
{
    const std::vector<cv::Point3f> points = {{0, -1000, 2000},
                                             {500, -1000, 2000},
                                             {0, -1000, 3000},
                                             {-700, -1000, 2500},
                                             {0, -600, 2500}};
    EXPECT_DOUBLE_EQ(truncatedCost(points, {{0, -1, 0}, -1000}, 50), 2500);
}

} // namespace
} // namespace qel::utils::math
