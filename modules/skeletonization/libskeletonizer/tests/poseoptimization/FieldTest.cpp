/*
 * Follows the way from a depth image to a joint that moves with the body's surface. The user's
 * pixels are sampled into points, a finder gives each point a step towards the surface of another
 * frame, and a predictor moves a joint by the steps found near it. Made-up surfaces with a known
 * depth or shift supply the expected values. Pixels without depth get special attention, since
 * they lie under the user's mask but have no place in space.
 */
#include "normalization/DepthMapNormalizer.h"
#include "poseoptimization/energy/FieldEnergyFunction.h"
#include "poseoptimization/field/FieldPredictor.h"
#include "poseoptimization/field/VectorFieldFinder.h"
#include "skeletonizer/UserSamples.h"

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
            // Cuts off only the corners of the grid, such as (200, 200), where the sum of squares
            // is 80000 against a limit of 72000. The root below therefore never gets a negative
            // argument.
            if (x * x + y * y < RADIUS * RADIUS * 0.8f)
                points.push_back(centre + shift +
                                 cv::Point3f(x, y, -std::sqrt(RADIUS * RADIUS - x * x - y * y)));
        }
    }
    return points;
}

// Needs at least one point, as the sum is divided by their number.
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
    // Single steps on a curved surface may point aslant, so only their mean is compared with the
    // true shift.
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
    // The patch is symmetric and has 429 points, so the middle one is its centre, (0, 0, 2200).
    const cv::Point3f onSurface = source[source.size() / 2];

    const cv::Point3f carried = predictor.predict(onSurface, source, {}, field);
    EXPECT_LT(cv::norm(carried - (onSurface + field[0])), 10);
    // Nothing within reach, no field, or a jump too long to believe.
    const cv::Point3f farAway(1000, 0, 2500);
    EXPECT_EQ(predictor.predict(farAway, source, {}, field), farAway);
    EXPECT_EQ(predictor.predict(onSurface, source, {}, {}), onSurface);
    // The field has a step for every point and the joint is within reach, so only the length of
    // 700 mm can be the reason for leaving the joint in place.
    const Points leap(source.size(), cv::Point3f(0, 0, -700));
    EXPECT_EQ(predictor.predict(onSurface, source, {}, leap), onSurface);
}

/// A flat user at `depthMm`, 120 x 300 pixels of the reference frame, through the normaliser.
struct FlatUser {
    static constexpr int LEFT = 260, TOP = 90, WIDTH = 120, HEIGHT = 300;
    /// Holes: one pixel in 30, and a block that any sampling grid hits.
    static constexpr int HOLE_LEFT = 290, HOLE_TOP = 200, HOLE_SIDE = 40;

    FlatUser(uint16_t depthMm, double depthScale) : depthMm(depthMm)
    {
        cv::Mat1w depth(utils::ni::REFERENCE_HEIGHT, utils::ni::REFERENCE_WIDTH, uint16_t{0});
        cv::Mat1b mask(depth.size(), uint8_t{0});
        // The holes are cut into the depth alone, further down. The mask keeps covering them, so
        // the samplers meet pixels that belong to the user but have no depth.
        mask(cv::Rect(LEFT, TOP, WIDTH, HEIGHT)) = 255;
        depth.setTo(depthMm, mask);
        for (int pixel = 0; pixel < static_cast<int>(depth.total()); pixel += 30)
            depth(pixel / depth.cols, pixel % depth.cols) = 0;
        depth(cv::Rect(HOLE_LEFT, HOLE_TOP, HOLE_SIDE, HOLE_SIDE)) = 0;

        normalizer.setDepthScale(depthScale);
        const cv::Rect2f box(0, 0, 1, 1);
        normalizer.normalize(depth, mask, frame.normalizedDepth, frame.normalizedMask, nullptr, box,
                             depthMm);
        // The frame points to members of this very object, so a FlatUser must not be copied or
        // moved: the copy's frame would still refer to the first one's normaliser and converter.
        frame.normalizer = &normalizer;
        frame.coordConverter = &converter;
    }

    /// Whether the point is seen through the block of holes, two pixels in from its sides.
    bool isInHoleBlock(const cv::Point3f& point) const
    {
        const cv::Point pixel = converter.realWorldToPixel(point);
        // Covers columns 292 to 327 and rows 202 to 237. The margin keeps a neighbour of the block
        // from being counted as a hole when its position is rounded to a pixel.
        return cv::Rect(HOLE_LEFT + 2, HOLE_TOP + 2, HOLE_SIDE - 4, HOLE_SIDE - 4).contains(pixel);
    }

    uint16_t depthMm;
    const utils::ni::CoordConverter converter{utils::ni::REFERENCE_FOCAL_LENGTH,
                                              utils::ni::REFERENCE_FOCAL_LENGTH};
    utils::normalization::DepthMapNormalizer normalizer{
        static_cast<float>(utils::ni::REFERENCE_FOCAL_LENGTH)};
    FrameData frame;
};

TEST(UserSurface, NeverTakesAPixelWithoutDepth)
{
    // The normalised depth wraps around for a user beyond 4096 mm divided by the scale.
    const std::pair<uint16_t, double> cases[] = {
        {5000, 1900 / 1770.0}, {4000, 1.3}, {3000, 1.4}, {5000, 1}, {2000, 0.9}, {6000, 0.85},
    };
    // Only 2000 mm at a scale of 0.9 stays below the wrap, at 1800. The others pass 4096, as 3000
    // mm at 1.4 does with 4200, and must still come back at their true depth.
    for (const auto& [depthMm, scale] : cases) {
        SCOPED_TRACE(::testing::Message() << depthMm << " mm, scale " << scale);
        FlatUser user(depthMm, scale);
        ASSERT_FALSE(user.frame.normalizedDepth.empty());
        FieldEnergyFunction::sampleUser(user.frame);

        const Points& points = user.frame.userPoints;
        // Keeps the loop below from passing merely because there is nothing to check.
        EXPECT_GT(points.size(), 50u);
        for (const cv::Point3f& point : points) {
            ASSERT_NEAR(point.z, depthMm, 2) << point;
            EXPECT_FALSE(user.isInHoleBlock(point)) << point;
        }

        // The other skeletonizers' samples keep every pixel, and one without depth at the origin.
        UserSamples samples;
        samples.take(user.frame.normalizedDepth, user.frame.normalizedMask, 1, user.normalizer,
                     user.converter);
        ASSERT_EQ(samples.points.size(), samples.pixels.size());
        size_t origins = 0;
        for (const cv::Point3f& point : samples.points) {
            if (point == cv::Point3f())
                ++origins;
            else
                ASSERT_NEAR(point.z, depthMm, 2) << point;
        }
        // The holes have to show up as points at the origin, but they must remain the smaller part
        // of the samples.
        EXPECT_GT(origins, 0u);
        EXPECT_LT(origins, samples.points.size() / 2);
    }
}

TEST(UserSurface, IsSampledAboutEveryGivenSpacing)
{
    const cv::Mat1w depth(40, 60, uint16_t{4000});
    cv::Mat1b mask(depth.size(), uint8_t{0});
    mask(cv::Rect(10, 5, 30, 30)) = 1;
    const float focal = static_cast<float>(utils::ni::REFERENCE_FOCAL_LENGTH);
    // 40 mm at 4 m are 5.76 pixels; at 65 m, the farthest depth, less than one.
    EXPECT_EQ(FieldEnergyFunction::meanStep(depth, mask, 40, focal), 5);
    EXPECT_EQ(FieldEnergyFunction::meanStep(depth, mask, 40 * 20, focal), 115);
    // The product exceeds 16 bits and saturates at 65535. There 40 mm are about 0.35 pixels, and
    // the step is held at 1 so that a sampling loop can advance.
    EXPECT_EQ(FieldEnergyFunction::meanStep(depth * 50, mask, 40, focal), 1);
    // Nothing under the mask, or no image at all: one sample at most.
    EXPECT_EQ(FieldEnergyFunction::meanStep(depth, cv::Mat1b(depth.size(), uint8_t{0}), 40, focal),
              60);
    EXPECT_EQ(FieldEnergyFunction::meanStep(cv::Mat(), cv::Mat(), 40, focal), 1);

    cv::Mat1w withHole = depth.clone();
    withHole(10, 15) = 0;
    const Points samples = FieldEnergyFunction::samplePoints(withHole, mask, 5);
    // Multiples of 5 under the mask are 10 to 35 across and 5 to 30 down, six each way. The hole
    // is one of the 36, as samplePoints does not drop pixels without depth.
    ASSERT_EQ(samples.size(), 36u);
    for (const cv::Point3f& sample : samples) {
        EXPECT_TRUE(cv::Rect(10, 5, 30, 30).contains({int(sample.x), int(sample.y)})) << sample;
        // Neither remainder can be negative here, so a sum of 0 means that both coordinates lie on
        // the grid.
        EXPECT_EQ(int(sample.x) % 5 + int(sample.y) % 5, 0) << sample;
    }
    // Index 7 is the second column of the second row, where the hole was made: its depth of 0 is
    // passed on as z.
    EXPECT_EQ(samples[7], cv::Point3f(15, 10, 0));
}

} // namespace
} // namespace qel::skeletonization::skeletonizer::poseoptimization
