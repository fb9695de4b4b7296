/*
 * Checks rendered frames against geometry that is worked out another way: known points of a room,
 * the solids' own contains(), and people rendered alone. Further tests cover the conventions of
 * the figure, reaching with a hand and the statistics of the depth noise. Random input comes from
 * fixed seeds, so a failure can be repeated.
 */
#include "scene/Scene.h"

#include "Flesh.h"
#include "ni/CoordConverter.h"

#include <gtest/gtest.h>

namespace qel::scene {
namespace {

/// Where the product's own converter puts a pixel.
cv::Point3f pointAt(const Camera& camera, const cv::Mat& depth, const cv::Point& pixel)
{
    const utils::ni::CoordConverter converter(camera.focalLength(), camera.focalLength(),
                                              camera.size);
    return converter.projectiveToRealWorld(pixel, depth.at<uint16_t>(pixel));
}

TEST(Scene, ShowsTheRoomWhereItIs)
{
    Room room;
    room.boxes = {{{-300, 0, 2000}, {300, 1500, 2400}}};
    for (const Camera& camera : {Camera{}, Camera{{377, 283}, 1800, 25, 1.2}}) {
        const cv::Mat depth = Scene(camera, room).render().depth;
        // The last point is on the front face of the box above, at z = 2000. The tolerance of 20
        // leaves room for rounding to whole pixels and depths.
        for (const cv::Point3f& point :
             {cv::Point3f(900, 0, 3500), {-1500, 900, 4500}, {100, 1000, 2000}}) {
            const cv::Point pixel = camera.project(camera.toCamera(point));
            EXPECT_LT(cv::norm(camera.toRoom(pointAt(camera, depth, pixel)) - point), 20) << point;
        }
        const cv::Point3f onFloor = pointAt(camera, depth, {0, camera.size.height - 1});
        // Camera coordinates start at the lens, so a floor point lies the camera's height below it
        // along the normal.
        EXPECT_NEAR(camera.floorNormal().dot(onFloor), -camera.heightMm, 1);
    }
}

TEST(Scene, DrawsTheNearestSurfaceOfAnyBody)
{
    const Camera camera{{80, 60}, 1300, 10};
    const Scene scene(camera, NO_ROOM);
    cv::RNG rng(1);
    for (int i = 0; i < 4; ++i) {
        const Person person = randomPerson(rng);
        const Frame frame = scene.render(person);
        const PersonView& view = frame.people[0];
        const Solids solids = fleshOf(person, view);
        const auto isInside = [&](const cv::Point& pixel, float depth) {
            // A depth of 1 everywhere yields the pixel's ray with z = 1, which the visitor scales
            // to the depth in question.
            const cv::Point3f point = pointAt(camera, cv::Mat_<uint16_t>(camera.size, 1), pixel);
            bool inside = false;
            solids.forEach([&](const auto& solid) { inside |= solid.contains(point * depth); });
            return inside;
        };

        int entered = 0;
        for (int row = view.box.y; row < view.box.br().y; ++row) {
            for (int col = view.box.x; col < view.box.br().x; ++col) {
                const int depth = frame.depth.at<uint16_t>(row, col);
                // Walks from just before the drawn surface towards the camera and must stay
                // outside the solids: a depth of 2500 tests 2498, 2458 and so on. An empty pixel
                // starts at 3198. The 2 allows for the rounding of stored depths.
                for (int z = (depth ? depth : 3200) - 2; z > 1700; z -= 40)
                    ASSERT_FALSE(isInside({col, row}, z));
                // Just behind the surface the point must be inside. One pixel in a hundred may
                // fail, since a ray that grazes an edge can be out again within the millimetre.
                entered += depth && isInside({col, row}, depth + 1);
            }
        }
        EXPECT_GT(entered, 0.99 * view.pixelCount);
    }
}

TEST(Scene, LabelsPeopleByWhoIsInFront)
{
    const Scene scene(Camera{{320, 240}});
    const Person rear{{150, 3400}}, front{{0, 2600}}, unseen{{0, -1000}};
    const Frame frame = scene.render({rear, front, unseen});

    // The front person loses nothing to the others, while the rear one, slightly to the side, must
    // lose over a fifth of the pixels. The one behind the camera still has an entry, with an empty
    // box.
    EXPECT_EQ(frame.people[1].pixelCount, scene.render(front).people[0].pixelCount);
    EXPECT_LT(frame.people[0].pixelCount, 0.8 * scene.render(rear).people[0].pixelCount);
    EXPECT_EQ(cv::countNonZero((frame.labels == 1) != frame.people[0].mask), 0);
    EXPECT_LT(cv::norm(frame.people[1].centreOfMass - cv::Point3f(0, -80, 2540)), 60);
    EXPECT_TRUE(frame.people[2].box.empty());
}

TEST(Person, FollowsTheConventionsOfSideAndHeading)
{
    const Joints facing = figureOf({{0, 2500}, 0, tPose()}).joints;
    EXPECT_GT(facing[Joint::HAND_A].x, 750);
    EXPECT_NEAR(facing[Joint::HEAD].y, Shape::STANDARD_HEIGHT_MM - 110, 10);
    // The toes point to smaller z, so heading 0 faces the camera.
    EXPECT_LT(facing[Joint::FOOT_B].z, facing[Joint::ANKLE_B].z);

    const Joints turned = figureOf({{0, 2500}, 30}).joints;
    const cv::Point3f across = turned[Joint::SHOULDER_A] - turned[Joint::SHOULDER_B];
    EXPECT_NEAR(cv::fastAtan2(across.z, across.x), 30, 0.1);
    EXPECT_NEAR(walker({0, 2500}, 90, 700).position.x, 700, 0.1);
}

TEST(Person, ReachesAPointWithEitherHand)
{
    Person person{{100, 2500}, 20};
    person.pose.spine = {10, 5, -15};
    for (const Side side : SIDES) {
        for (const cv::Point3f& target : {cv::Point3f(150, 1200, 2100), {200, 1750, 2250}}) {
            // The person is not reset between targets, so a reach also has to work from the pose
            // that the last one left.
            person.reach(side, target);
            EXPECT_LT(cv::norm(figureOf(person).joints[onSide(side, Joint::HAND_A)] - target), 1);
        }
    }
}

TEST(Noise, IsRepeatableAndGrowsWithDepth)
{
    // The expected deviation grows with the square of the depth: twice 2000 gives four times 6.
    for (const auto& [depth, expected] : {std::pair(0, 0.0), {2000, 6.0}, {4000, 24.0}}) {
        const cv::Mat wall(100, 100, CV_16U, cv::Scalar(depth));
        cv::Scalar mean, deviation;
        cv::meanStdDev(withNoise(wall, 1), mean, deviation);
        EXPECT_NEAR(mean[0], depth, 1);
        EXPECT_NEAR(deviation[0], expected, 0.05 * expected);
        EXPECT_EQ(cv::norm(withNoise(wall, 1), withNoise(wall, 1)), 0);
        // Two independent noises differ by sqrt(2) deviations per pixel, and the norm over 10000
        // pixels multiplies that by 100, hence 141. At depth 0 the tolerance is 0 too, so both
        // images must be equal.
        EXPECT_NEAR(cv::norm(withNoise(wall, 1), withNoise(wall, 2)), 141 * expected, 8 * expected);
    }
}

} // namespace
} // namespace qel::scene
