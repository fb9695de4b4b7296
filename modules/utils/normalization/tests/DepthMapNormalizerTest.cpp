#include "normalization/DepthMapNormalizer.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

namespace qel::utils::normalization {
namespace {

using ni::CoordConverter;

/// The focal length of `camera` in pixels of the reference frame, as the pipeline gives it.
float referenceFocalLength(const scene::Camera& camera)
{
    return static_cast<float>(camera.focalLength() * ni::REFERENCE_WIDTH / camera.size.width);
}

struct Normalized {
    cv::Mat depth, mask, fullDepth;
};

Normalized normalize(DepthMapNormalizer& normalizer, const cv::Mat& depth, const cv::Mat& mask,
                     const cv::Rect2f& box = {}, uint16_t userDepth = 0)
{
    Normalized result;
    normalizer.normalize(depth, mask, result.depth, result.mask, &result.fullDepth, box, userDepth);
    return result;
}

/// A person seen by cameras of either resolution, near and far, as the user generator hands them
/// over: in the sensor's own pixels, with the focal length of the reference frame.
TEST(DepthMapNormalizer, ShowsAUserAtTheSameSizeFromAnyDistanceAndMapsTheirPixelsBack)
{
    std::vector<int> heights;
    for (const cv::Size size : {cv::Size(320, 240), cv::Size(640, 480)}) {
        const scene::Camera camera{size};
        const scene::Scene scene(camera, scene::NO_ROOM);
        const CoordConverter reference(referenceFocalLength(camera), referenceFocalLength(camera));
        for (const float distance : {2500.f, 4000.f}) {
            SCOPED_TRACE(testing::Message() << size << " at " << distance << " mm");
            const scene::Frame frame = scene.render(scene::Person{{0, distance}});
            const cv::Mat& mask = frame.people.at(0).mask;
            DepthMapNormalizer normalizer(referenceFocalLength(camera));
            const Normalized result = normalize(normalizer, frame.depth, mask);
            ASSERT_FALSE(result.depth.empty());
            ASSERT_EQ(result.mask.size(), result.depth.size());
            EXPECT_NEAR(normalizer.userDepth, cv::mean(frame.depth, mask)[0], 1);

            // Every user pixel, taken back to the world, is seen by the sensor where it is.
            const cv::Rect inImage({}, size);
            int userRows = 0;
            for (int row = 0; row < result.depth.rows; ++row) {
                userRows += cv::countNonZero(result.mask.row(row)) > 0;
                for (int col = 0; col < result.depth.cols; ++col) {
                    if (!result.mask.at<uint8_t>(row, col))
                        continue;
                    const cv::Point3f back = normalizer.denormalizePoint(
                        {static_cast<float>(col), static_cast<float>(row),
                         static_cast<float>(result.depth.at<uint16_t>(row, col))});
                    const cv::Point3f world = reference.projectiveToRealWorld(back);
                    const cv::Point2f seenAt = camera.project(world);
                    const cv::Point pixel(cvFloor(seenAt.x), cvFloor(seenAt.y));
                    const cv::Rect near =
                        cv::Rect(pixel - cv::Point(2, 2), cv::Size(5, 5)) & inImage;
                    cv::Mat depths;
                    frame.depth(near).convertTo(depths, CV_32F);
                    const cv::Mat sameDepth = cv::abs(depths - world.z) < 1;
                    ASSERT_GT(cv::countNonZero(sameDepth & mask(near)), 0)
                        << "at " << col << ", " << row << ": " << world;
                }
            }
            heights.push_back(userRows);
        }
    }
    const auto [shortest, tallest] = std::minmax_element(heights.begin(), heights.end());
    EXPECT_LT(*tallest - *shortest, 0.03 * *shortest) << testing::PrintToString(heights);
}

TEST(DepthMapNormalizer, PlacesTheUsersDepthAtTheOffsetAndKeepsTheRestInScale)
{
    // A user of 80 x 160 pixels at 2 m in a 320 x 240 image, seen at the reference focal length.
    cv::Mat depth(240, 320, CV_16U, cv::Scalar(3000)), mask(depth.size(), CV_16U, cv::Scalar(0));
    depth(cv::Rect(100, 40, 80, 160)).setTo(2000);
    mask(cv::Rect(100, 40, 80, 160)).setTo(256); // Nothing of it is left in the low byte.

    DepthMapNormalizer normalizer(575.7f);
    Normalized result = normalize(normalizer, depth, mask);
    EXPECT_EQ(normalizer.userDepth, 2000);
    EXPECT_EQ(normalizer.depthRect, cv::Rect(200, 80, 160, 320));
    EXPECT_EQ(normalizer.scaleX, 0.5f);
    EXPECT_EQ(normalizer.scaleY, 0.5f);
    ASSERT_EQ(result.depth.size(), cv::Size(80, 160));
    EXPECT_EQ(cv::countNonZero(result.depth == 4096), 80 * 160);

    const cv::Point3f point(250, 100, 2300);
    const cv::Point3f back = normalizer.denormalizePoint(normalizer.normalizePoint(point));
    EXPECT_LT(cv::norm(back - point), 1e-3);

    // With a given depth and box, a larger depth scale spreads the depths around the offset.
    depth(cv::Rect(100, 40, 80, 10)).setTo(2100);
    normalizer.setDepthScale(1.2);
    result = normalize(normalizer, depth, mask, {0.25f, 0.1f, 0.5f, 0.8f}, 2000);
    EXPECT_EQ(normalizer.userDepth, 2400);
    ASSERT_FALSE(result.depth.empty());
    ASSERT_EQ(result.depth.size(), cv::Size(193, 232));
    // Rows 40 to 49 of the user are 100 mm farther away.
    EXPECT_EQ(result.depth.at<uint16_t>(24, 72), 4216);
    EXPECT_EQ(result.depth.at<uint16_t>(120, 72), 4096);
    // Off the user the mask hides what the full depth keeps.
    EXPECT_EQ(result.depth.at<uint16_t>(231, 0), 0);
    EXPECT_EQ(result.fullDepth.at<uint16_t>(231, 0), 4096 - 2400 + 3600);
    EXPECT_EQ(result.fullDepth.at<uint16_t>(24, 72), 4216);
}

TEST(DepthMapNormalizer, MeasuresAUserWhoFillsAWholeFarFrame)
{
    // 640 x 480 pixels at 20 m, which a 16-bit frame can hold: their depths add up to more than
    // 32 bits do.
    const cv::Mat depth(480, 640, CV_16U, cv::Scalar(20000));
    const cv::Mat mask(depth.size(), CV_8U, cv::Scalar(1));
    DepthMapNormalizer normalizer(575.7f);
    const Normalized result = normalize(normalizer, depth, mask);
    EXPECT_EQ(normalizer.userDepth, 20000);
    EXPECT_FALSE(result.depth.empty());
}

TEST(DepthMapNormalizer, FindsNoUserInWhatCannotShowOne)
{
    const cv::Mat depth(240, 320, CV_16U, cv::Scalar(2000));
    const auto maskOf = [&](const cv::Rect& user) {
        cv::Mat mask(depth.size(), CV_8U, cv::Scalar(0));
        mask(user).setTo(1);
        return mask;
    };
    struct Case {
        std::string what;
        cv::Mat mask;
        cv::Rect2f box;
        uint16_t userDepth;
    };
    for (const Case& c : {
             Case{"an empty mask", cv::Mat(), {}, 0},
             Case{"no user pixel", maskOf({}), {}, 0},
             Case{"a user 10 pixels wide", maskOf({100, 40, 10, 160}), {}, 0},
             Case{"a box beside the image", maskOf({100, 40, 80, 160}), {1.5f, 0, 0.5f, 1}, 2000},
             Case{"a box above the image", maskOf({100, 40, 80, 160}), {0, -2, 1, 0.5f}, 2000},
             Case{"a user too near to see", maskOf({100, 40, 80, 160}), {0, 0, 1, 1}, 1},
             // Taken at its word, this depth would make the crop over 5000 pixels high.
             Case{"a user at a depth of nonsense",
                  maskOf({100, 40, 80, 160}),
                  {100 / 320.f, 40 / 240.f, 80 / 320.f, 160 / 240.f},
                  65535},
         }) {
        SCOPED_TRACE(c.what);
        DepthMapNormalizer normalizer(575.7f);
        const Normalized result = normalize(normalizer, depth, c.mask, c.box, c.userDepth);
        EXPECT_TRUE(result.depth.empty() && result.mask.empty() && result.fullDepth.empty());
        EXPECT_EQ(normalizer.userDepth, 0);
        EXPECT_EQ(normalizer.depthRect, cv::Rect());
        EXPECT_EQ(normalizer.scaleX, 0);
    }

    // A box that starts outside the image is cut to the part inside.
    DepthMapNormalizer normalizer(575.7f);
    const Normalized result =
        normalize(normalizer, depth, maskOf({0, 0, 320, 240}), {-0.5f, -0.5f, 1, 1}, 4000);
    EXPECT_EQ(normalizer.maskRect, cv::Rect(0, 0, 161, 121));
    EXPECT_EQ(result.depth.size(), cv::Size(322, 242));
}

} // namespace
} // namespace qel::utils::normalization
