#include "kinematics/Points.h"

#include <gtest/gtest.h>

namespace qel::utils::kinematics {
namespace {

TEST(Points, ParallelDirectionsAreNoAngleApartAndOppositeOnesHalfATurn)
{
    // Rounding takes many a unit vector's product with itself past 1.
    cv::RNG rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        const cv::Point3f v(rng.uniform(-2000.f, 2000.f), rng.uniform(-2000.f, 2000.f),
                            rng.uniform(1.f, 4000.f));
        ASSERT_TRUE(isWithinDegrees(v, 0.3f * v, 0.1)) << v;
        ASSERT_NEAR(angleBetweenVectors(v, -v), CV_PI, 1e-3) << v;
    }
    // An arm pointing straight at the camera, as the pointing rule sees it, from many shoulders.
    for (int i = 1; i < 200; ++i) {
        SCOPED_TRACE(i);
        const cv::Point3f shoulder(0.37f * i - 20, 5 - 1.13f * i, 2000.f - 7 * i);
        const cv::Point3f hand = 0.75f * shoulder;
        EXPECT_TRUE(isWithinDegrees(hand - shoulder, -shoulder, 0.1));
        EXPECT_NEAR(angleBetweenVectors(hand - shoulder, shoulder), CV_PI, 1e-3);
    }
}

} // namespace
} // namespace qel::utils::kinematics
