#include "kinematics/Points.h"

#include <gtest/gtest.h>

namespace qel::utils::kinematics {
namespace {

TEST(Points, AnArmPointingStraightAtTheCameraIsSeenToDoSo)
{
    // Rounding pushes the cosine of two such directions past 1 for some of these shoulders.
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
