#include "support/Runtime.h"

#include "recording/Choreography.h"
#include "recording/MockDepth.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace qel::runtime {
namespace {

using scene::Camera;
using scene::Scene;
using skeletonization::skeletonizer::Joint;

/// What the application's handlers saw. Some handlers run on the user generator's worker.
struct Observations {
    std::mutex mutex;
    std::vector<XnUserID> newUsers;
    std::vector<XnUserID> lostUsers;
    std::map<std::string, int> gestures;
    std::set<XnUserID> createdHands;
    std::set<XnUserID> updatedHands;
    std::set<XnUserID> destroyedHands;
};

void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator& users, XnUserID id, void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.newUsers.push_back(id);
    // As an application would; the gesture generator also does this.
    users.GetSkeletonCap().StartTracking(id);
}

void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator&, XnUserID id, void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.lostUsers.push_back(id);
}

void XN_CALLBACK_TYPE onGesture(xn::GestureGenerator&, const XnChar* name, const XnPoint3D*,
                                const XnPoint3D*, void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    ++seen.gestures[name];
}

void XN_CALLBACK_TYPE onGestureProgress(xn::GestureGenerator&, const XnChar*, const XnPoint3D*,
                                        XnFloat, void*)
{}

void XN_CALLBACK_TYPE onHandCreate(xn::HandsGenerator&, XnUserID hand, const XnPoint3D*, XnFloat,
                                   void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.createdHands.insert(hand);
}

void XN_CALLBACK_TYPE onHandUpdate(xn::HandsGenerator&, XnUserID hand, const XnPoint3D*, XnFloat,
                                   void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.updatedHands.insert(hand);
}

void XN_CALLBACK_TYPE onHandDestroy(xn::HandsGenerator&, XnUserID hand, XnFloat, void* cookie)
{
    auto& seen = *static_cast<Observations*>(cookie);
    const std::lock_guard lock(seen.mutex);
    seen.destroyedHands.insert(hand);
}

/// The OpenNI joints whose truth the renderer knows; OpenNI's left is the side at the smaller x.
constexpr std::pair<XnSkeletonJoint, Joint> CHECKED_JOINTS[] = {
    {XN_SKEL_HEAD, Joint::HEAD},
    {XN_SKEL_TORSO, Joint::TORSO},
    {XN_SKEL_LEFT_SHOULDER, Joint::SHOULDER_B},
    {XN_SKEL_RIGHT_SHOULDER, Joint::SHOULDER_A},
    {XN_SKEL_LEFT_HAND, Joint::HAND_B},
    {XN_SKEL_RIGHT_HAND, Joint::HAND_A},
    {XN_SKEL_LEFT_HIP, Joint::HIP_B},
    {XN_SKEL_RIGHT_HIP, Joint::HIP_A},
};

cv::Point3f toPoint(const XnPoint3D& point)
{
    return {point.X, point.Y, point.Z};
}

TEST(UserTracking, TwoPeopleEnterGestureAndLeave)
{
    const Camera camera{{640, 480}, 1200, 10};
    const Scene scene(camera);
    // These are the nodes' checks, on the segmentation whose tracking of rendered people the scene
    // analyzer's test sets out.
    const SampleVariant classic("Segmentation", "StereoSegmentation");
    const Registration registration(classic.path());
    MockSensor sensor(camera);

    xn::UserGenerator users;
    xn::GestureGenerator gestures;
    xn::HandsGenerator hands;
    ASSERT_EQ(users.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(gestures.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(hands.Create(sensor.context()), XN_STATUS_OK);

    Observations seen;
    XnCallbackHandle userCallbacks = nullptr;
    XnCallbackHandle gestureCallbacks = nullptr;
    XnCallbackHandle handCallbacks = nullptr;
    ASSERT_EQ(users.RegisterUserCallbacks(onNewUser, onLostUser, &seen, userCallbacks),
              XN_STATUS_OK);
    ASSERT_EQ(
        gestures.RegisterGestureCallbacks(onGesture, onGestureProgress, &seen, gestureCallbacks),
        XN_STATUS_OK);
    ASSERT_EQ(hands.RegisterHandCallbacks(onHandCreate, onHandUpdate, onHandDestroy, &seen,
                                          handCallbacks),
              XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);

    std::map<Joint, std::vector<double>> jointErrors;
    std::vector<double> centreErrors;
    XnUserID gesturerId = 0;
    const recording::Choreography choreography(true);
    for (size_t i = 0; i < choreography.moments().size(); ++i) {
        const recording::Choreography::Moment& moment = choreography.moments()[i];
        const scene::Frame truth = scene.render(moment.people);
        sensor.play(scene::withNoise(truth.depth, i), users);

        // Who is who: the user whose centre is nearest to the truth's.
        XnUserID ids[16];
        XnUInt16 count = 16;
        users.GetUsers(ids, count);
        for (const scene::PersonView& person : truth.people) {
            if (person.pixelCount < 2000)
                continue;
            double nearest = std::numeric_limits<double>::infinity();
            XnUserID nearestId = 0;
            for (XnUInt16 k = 0; k < count; ++k) {
                XnPoint3D centre{};
                if (users.GetCoM(ids[k], centre) != XN_STATUS_OK)
                    continue;
                const double error = cv::norm(toPoint(centre) - person.centreOfMass);
                if (error < nearest)
                    std::tie(nearest, nearestId) = std::tie(error, ids[k]);
            }
            if (moment.atRest)
                centreErrors.push_back(nearest);
            if (&person == &truth.people.front())
                gesturerId = nearestId;
        }

        if (!moment.atRest || gesturerId == 0 || !users.GetSkeletonCap().IsTracking(gesturerId))
            continue;
        for (const auto& [openNiJoint, joint] : CHECKED_JOINTS) {
            XnSkeletonJointPosition position{};
            users.GetSkeletonCap().GetSkeletonJointPosition(gesturerId, openNiJoint, position);
            jointErrors[joint].push_back(
                cv::norm(toPoint(position.position) - truth.people.front().joints[joint]));
        }
    }

    // Nobody in view: the segmentation lets go of them after 60 frames, and the user generator
    // once they have been gone for ten seconds more.
    const scene::Frame empty = scene.render();
    for (int i = 0; i < 70; ++i)
        sensor.play(empty.depth, users);
    advanceUserClock(10000);
    sensor.play(empty.depth, users);

    // Before taking the lock that the handlers take: the worker raises them under locks of its own.
    sensor.context().StopGeneratingAll();
    users.UnregisterUserCallbacks(userCallbacks);
    gestures.UnregisterGestureCallbacks(gestureCallbacks);
    hands.UnregisterHandCallbacks(handCallbacks);

    const std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.newUsers.size(), 2u);
    EXPECT_THAT(seen.lostUsers, ::testing::UnorderedElementsAreArray(seen.newUsers));
    // While the gesturer stands at ease, and the onlooker stands aside.
    ASSERT_FALSE(centreErrors.empty());
    EXPECT_LT(*std::max_element(centreErrors.begin(), centreErrors.end()), 100);
    for (const auto& [joint, errors] : jointErrors)
        EXPECT_LT(*std::max_element(errors.begin(), errors.end()), 100) << "joint " << joint;
    EXPECT_EQ(jointErrors.size(), std::size(CHECKED_JOINTS));
    EXPECT_THAT(seen.gestures,
                ::testing::ElementsAre(::testing::Pair("down", 1), ::testing::Pair("left", 1),
                                       ::testing::Pair("push", 1), ::testing::Pair("right", 1),
                                       ::testing::Pair("up", 1)));
    const std::set<XnUserID> gesturerHands = {2 * gesturerId, 2 * gesturerId + 1};
    EXPECT_TRUE(std::includes(seen.updatedHands.begin(), seen.updatedHands.end(),
                              gesturerHands.begin(), gesturerHands.end()));
    EXPECT_EQ(seen.createdHands, seen.destroyedHands);
    EXPECT_EQ(seen.createdHands.size(), 4u);
}

TEST(UserTracking, AHandThatCouldNotBeReadStartsItsGestureAfresh)
{
    constexpr int MOVE_FRAMES = 5;
    constexpr int HOLD_FRAMES = 3;
    constexpr float SWIPE_MM = 380;
    const Camera camera{{640, 480}, 1200, 10};
    const Scene scene(camera);
    const SampleVariant classic("Segmentation", "StereoSegmentation");
    const Registration registration(classic.path());
    MockSensor sensor(camera);
    xn::UserGenerator users;
    xn::GestureGenerator gestures;
    ASSERT_EQ(users.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(gestures.Create(sensor.context()), XN_STATUS_OK); // It tracks whoever comes.
    Observations seen;
    XnCallbackHandle callbacks = nullptr;
    ASSERT_EQ(gestures.RegisterGestureCallbacks(onGesture, onGestureProgress, &seen, callbacks),
              XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);
    // Removing a gesture changes only what is listed: it is still reported.
    ASSERT_EQ(gestures.RemoveGesture("left"), XN_STATUS_OK);

    // The gesture generator is updated only once the user generator has finished the frame, so
    // that it sees every skeleton once, however fast the frames are processed.
    const auto play = [&](const cv::Mat& depth) {
        sensor.show(depth);
        recording::check(users.WaitAndUpdateData(), "Updating the users");
        waitForWorker(users);
        recording::check(gestures.WaitAndUpdateData(), "Updating the gestures");
    };

    scene::Person rest;
    rest.position = {-500, 2500};
    rest.pose = scene::standingPose(15);
    const scene::Figure figure = scene::figureOf(rest);
    const cv::Point3f hanging = figure.joints[Joint::HAND_A];
    // Held out in front of the shoulder, as for a swipe to the left.
    const cv::Point3f raised = figure.joints[Joint::SHOULDER_A] + cv::Point3f(150, -150, -150);
    const cv::Point3f out = raised + cv::Point3f(0, 0, -300);
    const cv::Point3f swept = out + cv::Point3f(-SWIPE_MM, 0, 0);
    const auto moveHand = [&](const cv::Point3f& from, const cv::Point3f& to) {
        for (int i = 1; i <= MOVE_FRAMES + HOLD_FRAMES; ++i) {
            scene::Person person = rest;
            const float t = std::min(1.0f, static_cast<float>(i) / MOVE_FRAMES);
            person.reach(scene::SIDE_A, from + t * (to - from));
            play(scene.render(person).depth);
        }
    };

    // The gesturer walks in, and comes to rest as `rest` for ten frames.
    constexpr int REST_FRAMES = 10;
    int restFrames = 0;
    const recording::Choreography walkIn(false);
    for (const recording::Choreography::Moment& moment : walkIn.moments()) {
        play(scene.render(moment.people).depth);
        if (moment.atRest && ++restFrames == REST_FRAMES)
            break;
    }
    xn::SkeletonCapability skeleton = users.GetSkeletonCap();
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable" : "not read while it swipes");
        moveHand(hanging, raised);
        moveHand(raised, out);
        // The application switches the joint off, the hand swipes, and it is switched on again.
        ASSERT_EQ(skeleton.SetJointActive(XN_SKEL_RIGHT_HAND, readable), XN_STATUS_OK);
        moveHand(out, swept);
        ASSERT_EQ(skeleton.SetJointActive(XN_SKEL_RIGHT_HAND, TRUE), XN_STATUS_OK);
        moveHand(swept, swept);
        moveHand(swept, raised + (swept - out));
        moveHand(raised + (swept - out), hanging);
        // Gestures are raised within the update, on this thread.
        EXPECT_THAT(seen.gestures, ::testing::ElementsAre(::testing::Pair("left", 1)));
    }
    sensor.context().StopGeneratingAll();
    gestures.UnregisterGestureCallbacks(callbacks);
}

TEST(UserTracking, UsersAboveTheFifthAreListedWithoutEventsOrSkeletons)
{
    const Camera camera{{640, 480}, 1200, 8};
    const Scene scene(camera);
    // Room for everyone in the skeleton step, so that only the ids decide.
    const SampleVariant classic("Segmentation", "StereoSegmentation",
                                {{"\"ActiveUsers\": 5", "\"ActiveUsers\": 10"}});
    const Registration registration(classic.path());
    MockSensor sensor(camera);
    xn::UserGenerator users;
    ASSERT_EQ(users.Create(sensor.context()), XN_STATUS_OK);
    Observations seen;
    XnCallbackHandle callbacks = nullptr;
    ASSERT_EQ(users.RegisterUserCallbacks(onNewUser, onLostUser, &seen, callbacks), XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);

    // Seven people cross the room in two rows, spread evenly over the image.
    const auto crowd = [&](int step) {
        std::vector<scene::Person> people;
        for (int i = 0; i < 7; ++i) {
            const float depth = 2700.0f + 700 * (i % 2);
            people.push_back(scene::walker({(0.15f * i - 0.5f) * depth, depth}, 90, 15.0f * step));
        }
        return scene.render(people).depth;
    };
    const cv::Mat empty = scene.render().depth;
    xn::SkeletonCapability skeleton = users.GetSkeletonCap();
    std::set<XnUserID> listed;
    float servedConfidence = 0;   // The best torso of users 1 to 5.
    float unservedConfidence = 0; // The best torso of the others.
    for (int i = 0; i < 50; ++i) {
        sensor.play(scene::withNoise(i < 20 ? empty : crowd(i - 20), i), users);
        XnUserID ids[16];
        XnUInt16 count = 16;
        users.GetUsers(ids, count);
        for (const XnUserID id : std::vector<XnUserID>(ids, ids + count)) {
            listed.insert(id);
            if (id > 5)
                skeleton.StartTracking(id); // Asked for, and still not given.
            XnSkeletonJointPosition torso{};
            skeleton.GetSkeletonJointPosition(id, XN_SKEL_TORSO, torso);
            float& best = id > 5 ? unservedConfidence : servedConfidence;
            best = std::max(best, torso.fConfidence);
        }
    }
    sensor.context().StopGeneratingAll();
    users.UnregisterUserCallbacks(callbacks);

    ASSERT_GT(*listed.rbegin(), 5u) << "The scene must show more than five people at once";
    const std::lock_guard lock(seen.mutex);
    EXPECT_THAT(seen.newUsers, ::testing::UnorderedElementsAre(1, 2, 3, 4, 5));
    EXPECT_GT(servedConfidence, 0);
    EXPECT_EQ(unservedConfidence, 0);
}

TEST(UserTracking, FramesThatComeFasterThanTheSkeletonsAreAllDelivered)
{
    const Camera camera{{640, 480}, 1200, 8};
    const Scene scene(camera);
    const Registration registration(testing::sampleDirectory());
    MockSensor sensor(camera);
    xn::UserGenerator users;
    xn::SceneAnalyzer analyzer;
    ASSERT_EQ(users.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(analyzer.Create(sensor.context()), XN_STATUS_OK); // The user generator's own.
    Observations seen;
    XnCallbackHandle callbacks = nullptr;
    ASSERT_EQ(users.RegisterUserCallbacks(onNewUser, onLostUser, &seen, callbacks), XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);

    std::vector<cv::Mat> frames(10, scene.render().depth);
    for (int i = 0; i < 80; ++i) {
        frames.push_back(scene
                             .render({scene::walker({-1500, 2600}, 90, 20.0f * i),
                                      scene::walker({1500, 3200}, -90, 20.0f * i)})
                             .depth);
    }

    // Each frame is shown as soon as the last one is segmented, while the worker may still be
    // busy with the skeletons of an earlier one: the user generator must take every frame.
    std::vector<XnUInt32> missed;
    for (const cv::Mat& depth : frames) {
        sensor.play(depth, analyzer);
        if (users.GetFrameID() != sensor.frameId())
            missed.push_back(sensor.frameId());
    }
    waitForWorker(users);
    sensor.context().StopGeneratingAll();
    users.UnregisterUserCallbacks(callbacks);
    EXPECT_TRUE(missed.empty()) << missed.size() << " frames missed, the first "
                                << (missed.empty() ? 0 : missed.front());
    const std::lock_guard lock(seen.mutex);
    EXPECT_FALSE(seen.newUsers.empty()) << "Nobody was tracked, so the worker had nothing to do";
}

} // namespace
} // namespace qel::runtime
