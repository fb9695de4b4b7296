#include "regression/JointTuning.h"
#include "regression/RegressionEnergyOptimizer.h"

#include <gtest/gtest.h>

namespace qel::skeletonization::skeletonizer {
namespace {

constexpr float FOCAL_LENGTH = 575.7f;
constexpr float USER_DEPTH_MM = 2500;

/// A user who fills a rectangle of a half-size normalised image at 2.5 m, with nothing behind.
struct FlatUser {
    FlatUser() : converter(FOCAL_LENGTH, FOCAL_LENGTH), normalizer(FOCAL_LENGTH)
    {
        normalizer.depthRect = {0, 0, 640, 480};
        normalizer.scaleX = normalizer.scaleY = 0.5f;
        normalizer.userDepth = static_cast<uint16_t>(USER_DEPTH_MM);
        mask(cv::Rect(100, 40, 120, 180)).setTo(255);
        fullDepth.setTo(utils::normalization::DepthMapNormalizer::depthOffset, mask);
    }

    /// The real-world point at a pixel of the normalised image, at the user's depth.
    cv::Point3f at(float column, float row, float z = USER_DEPTH_MM) const
    {
        const cv::Point3f reference = normalizer.denormalizePoint({column, row, 0});
        return converter.projectiveToRealWorld(cv::Point3f(reference.x, reference.y, z));
    }

    cv::Mat mask = cv::Mat::zeros(240, 320, CV_8U);
    cv::Mat fullDepth = cv::Mat::zeros(240, 320, CV_16U);
    utils::ni::CoordConverter converter;
    utils::normalization::DepthMapNormalizer normalizer;
    UserImage image{mask, fullDepth, converter, normalizer};
};

TEST(LimbCosts, SegmentsArePricedByLengthAndByGapsInTheSilhouette)
{
    const FlatUser user;
    const cv::Point3f a = user.at(120, 100);
    const auto along = [&](float mm) { return a + cv::Point3f(0, -mm, 0); };
    EXPECT_NEAR(RegressionEnergyOptimizer::pairwiseCost(user.image, a, along(207), 207), 0, 1e-4);
    EXPECT_NEAR(RegressionEnergyOptimizer::pairwiseCost(user.image, a, along(310.5f), 207), 0.3,
                1e-4);
    EXPECT_EQ(RegressionEnergyOptimizer::pairwiseCost(user.image, a, {}, 207), 1);

    // Leaving the user for a third of the way and coming back costs a third of the gap's weight.
    const cv::Point3f left = user.at(40, 100), right = user.at(250, 100);
    EXPECT_NEAR(
        RegressionEnergyOptimizer::pairwiseCost(user.image, left, right, cv::norm(right - left)),
        0.4 * 60 / 211, 0.01);
}

TEST(LimbCosts, JointsArePricedByMotionWeightAndSupport)
{
    const int expected = JOINT_TUNING[STAT_SHOULDER_A].voteCount;
    const cv::Point3f previous(0, 0, 2000), moved(100, 0, 2000);
    const auto cost = [&](const cv::Point3f& point, float weight, int support) {
        return RegressionEnergyOptimizer::unaryCost(STAT_SHOULDER_A, point, previous, weight,
                                                    support);
    };
    EXPECT_NEAR(cost(moved, static_cast<float>(expected / 3), expected), 0.2, 1e-6);
    EXPECT_NEAR(cost(moved, 0, 0), 0.8, 1e-6);
    EXPECT_EQ(cost({100, 0, 0}, 1000, 1000), 1);
    EXPECT_NEAR(RegressionEnergyOptimizer::unaryCost(STAT_SHOULDER_A, moved, {}, 0, 0), 0.6, 1e-6);
}

TEST(LimbCosts, APointAtTheCamerasOriginFindsNoEvidence)
{
    // Mask pixels without depth become such points; their projections lie far outside any image.
    const FlatUser user;
    const LimbChain &arm = LIMB_CHAINS[0], &leg = LIMB_CHAINS[2];
    // Behind the camera, a point would project onto the user's own image.
    const cv::Point3f behind = -user.at(150, 60);
    for (const cv::Point3f& nearOrigin :
         {cv::Point3f(500, 0, 2), cv::Point3f(-30, 40, 0.01f), cv::Point3f(10, 10, -5),
          cv::Point3f(500, 0, 1e-12f), cv::Point3f(), behind}) {
        SCOPED_TRACE(nearOrigin);
        EXPECT_FALSE(user.image.isOnSilhouette(nearOrigin));
        EXPECT_FALSE(RegressionEnergyOptimizer::hasDepthSupport(user.image, nearOrigin, arm, 50));
        const cv::Point3f shoulder = user.at(150, 60);
        const float cost =
            RegressionEnergyOptimizer::pairwiseCost(user.image, shoulder, nearOrigin, 207);
        EXPECT_TRUE(cost >= 0.4f && std::isfinite(cost)) << cost;
        EXPECT_EQ(RegressionEnergyOptimizer::checkChain(
                      user.image, {user.at(130, 140), nearOrigin, user.at(130, 215)}, leg, 150),
                  0);
    }
    // Only the window about a point on the optical axis covers the whole image.
    EXPECT_FALSE(RegressionEnergyOptimizer::hasDepthSupport(user.image, {0, 0, 2}, arm, 50));
    EXPECT_TRUE(RegressionEnergyOptimizer::hasDepthSupport(user.image, user.at(150, 60), arm, 50));
    EXPECT_EQ(RegressionEnergyOptimizer::checkChain(
                  user.image, {user.at(130, 140), user.at(130, 180), user.at(130, 215)}, leg, 150),
              3);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
