#include "poseoptimization/field/FieldPredictor.h"
#include "poseoptimization/field/VectorFieldFinder.h"

#include <gtest/gtest.h>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

/// A cap of a ball of 300 mm that faces the camera, sampled about every 20 mm.
Points curvedPatch(const cv::Point3f& shift = {})
{
    constexpr float RADIUS = 300;
    const cv::Point3f centre(0, 0, 2500);
    Points points;
    for (float x = -200; x <= 200; x += 20) {
        for (float y = -200; y <= 200; y += 20) {
            if (x * x + y * y < RADIUS * RADIUS * 0.8f)
                points.push_back(centre + shift +
                                 cv::Point3f(x, y, -std::sqrt(RADIUS * RADIUS - x * x - y * y)));
        }
    }
    return points;
}

cv::Point3f mean(const Points& points)
{
    cv::Point3f sum;
    for (const cv::Point3f& point : points)
        sum += point;
    return sum * (1.f / points.size());
}

TEST(VectorField, FollowsACurvedSurfaceThatMovesAlongItsNormal)
{
    const ICPNanoflannVectorFieldFinder finder;
    const cv::Point3f towardsCamera(0, 0, -30);
    const Points field = finder.find(curvedPatch(), curvedPatch(towardsCamera));
    ASSERT_EQ(field.size(), curvedPatch().size());
    EXPECT_LT(cv::norm(mean(field) - towardsCamera), 10) << mean(field);

    for (const cv::Point3f& step : finder.find(curvedPatch(), curvedPatch()))
        EXPECT_EQ(step, cv::Point3f());
    EXPECT_TRUE(finder.find(curvedPatch(), {}).empty());
    EXPECT_TRUE(finder.find({}, curvedPatch()).empty());
}

TEST(VectorField, CarriesAJointWithTheSurfaceNearIt)
{
    const ShiftToCentroidPredictor predictor(70);
    const Points source = curvedPatch();
    const Points field(source.size(), cv::Point3f(0, 0, -30));
    const cv::Point3f onSurface = source[source.size() / 2];

    const cv::Point3f carried = predictor.predict(onSurface, source, {}, field);
    EXPECT_LT(cv::norm(carried - (onSurface + field[0])), 10);
    // Nothing within reach, no field, or a jump too long to believe.
    const cv::Point3f farAway(1000, 0, 2500);
    EXPECT_EQ(predictor.predict(farAway, source, {}, field), farAway);
    EXPECT_EQ(predictor.predict(onSurface, source, {}, {}), onSurface);
    const Points leap(source.size(), cv::Point3f(0, 0, -700));
    EXPECT_EQ(predictor.predict(onSurface, source, {}, leap), onSurface);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer::poseoptimization
