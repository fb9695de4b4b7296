/*
 * Checks the angle providers against synthetic bodies whose turn is known. turnedBody() builds a
 * skeleton with confident shoulders, hips and torso; one test compares each provider's angle with
 * the turn, and the other lowers confidences and collapses joints to pin down when an angle can be
 * computed and what degenerate bodies give.
 */
#include "angle/AngleProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qel::skeletonization::skeletonizer {
namespace {

/// An upright body 2.5 m away, turned by `degrees` about the vertical; positive takes shoulder A,
/// on the side of the larger x, away from the camera.
Skeleton turnedBody(double degrees)
{
    struct Place {
        Joint joint;
        cv::Point3d frontal; ///< Millimetres from the middle of the hips.
    };
    const Place PLACES[] = {{SHOULDER_A, {172, 475, 0}},
                            {SHOULDER_B, {-172, 475, 0}},
                            {TORSO, {0, 260, 0}},
                            {HIP_A, {90, 0, 0}},
                            {HIP_B, {-90, 0, 0}}};
    const double turn = degrees * CV_PI / 180;
    Skeleton skeleton;
    skeleton.reset();
    for (const auto& [joint, frontal] : PLACES) {
        // A rotation in the x-z plane that leaves heights alone: at 30 degrees shoulder A moves
        // from (172, 475, 0) to about (149, 475, 86), so its z, the distance from the camera,
        // grows.
        const cv::Point3d turned(frontal.x * std::cos(turn), frontal.y, frontal.x * std::sin(turn));
        skeleton.positions[joint] = cv::Point3f(turned + cv::Point3d(-150, 0, 2500));
        skeleton.confidences[joint] = 0.75f;
    }
    return skeleton;
}

TEST(AngleProvider, EveryProviderMeasuresTheTurnOfAnUprightBody)
{
    const std::unique_ptr<const AngleProvider> providers[] = {
        std::make_unique<TwoPointAngleProvider>(), std::make_unique<ThreePointAngleProvider>(),
        std::make_unique<FourPointAngleProvider>()};
    for (const double degrees : {-70.0, -25.0, -3.0, 0.0, 0.5, 15.0, 45.0, 80.0}) {
        const Skeleton body = turnedBody(degrees);
        for (const auto& provider : providers) {
            // The provider is a reference into the array, so the subtraction gives its index.
            SCOPED_TRACE(testing::Message()
                         << degrees << " degrees, provider " << &provider - providers);
            EXPECT_TRUE(provider->canCompute(body));
            EXPECT_NEAR(provider->compute(body), degrees, 1);
        }
    }
}

TEST(AngleProvider, NeedsConfidentJointsAndCopesWithDegenerateOnes)
{
    Skeleton body = turnedBody(20);
    body.confidences[SHOULDER_B] = 0.7f; // Just below the double 0.7.
    EXPECT_FALSE(TwoPointAngleProvider().canCompute(body));
    body.confidences[SHOULDER_B] = 0.71f;
    EXPECT_TRUE(TwoPointAngleProvider().canCompute(body));
    // The three-point provider does without this hip, the four-point one does not.
    body.confidences[HIP_A] = 0;
    EXPECT_TRUE(ThreePointAngleProvider().canCompute(body));
    EXPECT_FALSE(FourPointAngleProvider().canCompute(body));

    // Shoulders on one point, or seen end on; all four joints on one line.
    Skeleton degenerate = body;
    degenerate.positions[SHOULDER_B] = degenerate.positions[SHOULDER_A];
    EXPECT_EQ(TwoPointAngleProvider().compute(degenerate), 0);
    // Now shoulder B is the farther one, yet the expected angle is +90: seen end on, the sign does
    // not tell which shoulder is in front.
    degenerate.positions[SHOULDER_B].z += 300;
    EXPECT_EQ(TwoPointAngleProvider().compute(degenerate), 90);

    Skeleton collinear = body;
    // Each joint drops by its own enum value in millimetres, so the points differ but share x and
    // z and span no plane.
    for (const Joint joint : {SHOULDER_B, HIP_A, HIP_B, TORSO})
        collinear.positions[joint] = collinear.positions[SHOULDER_A] + cv::Point3f(0, -joint, 0);
    EXPECT_EQ(ThreePointAngleProvider().compute(collinear), 90);
    EXPECT_EQ(FourPointAngleProvider().compute(collinear), 90);
    // With shoulders and hips on a single point there is not even a line left, and the result
    // falls back to 0.
    for (const Joint joint : {SHOULDER_B, HIP_A, HIP_B})
        collinear.positions[joint] = collinear.positions[SHOULDER_A];
    EXPECT_EQ(FourPointAngleProvider().compute(collinear), 0);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
