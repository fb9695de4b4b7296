/*
 * Runs the finder on rendered depth images of a person whose true joint positions are known.
 * `findHand` renders the scene, runs a new finder on it and returns the result with the true hand
 * and the text printed, from which the tests read why a hand was rejected.
 */
#include "gesture_recognition/TopHandFinder.h"

#include "display/Display.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel::gesture_recognition {
namespace {

using scene::Joint;

/// The camera that the finder assumes: 640 x 480 and 420 pixels of focal length, level.
scene::Camera finderCamera()
{
    scene::Camera camera;
    camera.heightMm = 1300;
    // Half the image width over the focal length is the tangent of half the angle, here about 74.6
    // degrees in full.
    camera.horizontalFov = 2 * std::atan(320.0 / 420);
    return camera;
}

int views = 0;

void countView(const std::string&, const cv::Mat&)
{
    ++views;
}

struct Found {
    HandPoint hand;
    cv::Point3f truth; ///< The hand of side A, in the camera's frame.
    std::string output;
};

Found findHand(const scene::Person& person)
{
    const scene::Scene scene(finderCamera(), scene::NO_ROOM);
    const scene::Frame frame = scene.render(person);
    TopHandFinder finder;
    Found found;
    found.truth = frame.people.front().joints[Joint::HAND_A];
    ::testing::internal::CaptureStdout();
    // The rejection reasons go to standard output, which is captured around this call; the traces
    // on standard error are not.
    finder.find(frame.depth, frame.labels, 1, found.hand);
    found.output = ::testing::internal::GetCapturedStdout();
    return found;
}

scene::Person standingAt(float distanceMm)
{
    scene::Person person;
    person.position = {0, distanceMm};
    person.pose = scene::standingPose(10);
    return person;
}

TEST(TopHandFinder, FindsAHandHeldOutInFrontOfTheBody)
{
    utils::display::setViewer(countView);
    // Near enough, and low enough, for the forearm to show hundreds of pixels.
    scene::Person person = standingAt(1600);
    const cv::Point3f shoulder = scene::figureOf(person).joints[Joint::SHOULDER_A];
    // With the target 400 mm below the shoulder, the hand clears the 250 mm that the finder
    // demands between crown and hand.
    person.reach(scene::SIDE_A, shoulder + cv::Point3f(0, -400, -450));

    const Found found = findHand(person);
    EXPECT_LT(cv::norm(found.hand.position - found.truth), 150) << found.output;
    EXPECT_NEAR(found.hand.bodyPoint.z, 1600, 150);
    EXPECT_GT(views, 0);
    // Stops the counting, so that later tests run without this viewer.
    utils::display::setViewer(nullptr);
}

TEST(TopHandFinder, ReportsWhyThereIsNoHand)
{
    // At 3300 mm the person stands beyond the 3 m that the grid covers. At 2200 mm the body is on
    // the grid, but with the arms down too little of it lies in front of the centre.
    const struct {
        const char* name;
        scene::Person person;
        const char* reason;
    } cases[] = {
        {"too far", standingAt(3300), "EMPTY MAP"},
        {"arms down", standingAt(2200), "BODY THRESHOLD"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const Found found = findHand(each.person);
        EXPECT_EQ(found.hand.position, cv::Point3f());
        EXPECT_NE(found.output.find(each.reason), std::string::npos) << found.output;
    }
}

} // namespace
} // namespace qel::gesture_recognition
