#include "support/Runtime.h"

#include "testing/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qel::runtime {
namespace {

using scene::Camera;
using scene::Scene;

/// A context with all four of our nodes, started.
struct Tracker {
    explicit Tracker(const Camera& camera) : sensor(camera)
    {
        check(users.Create(sensor.context()));
        check(gestures.Create(sensor.context()));
        check(hands.Create(sensor.context()));
        check(sensor.context().StartGeneratingAll());
    }

    static void check(XnStatus status)
    {
        if (status != XN_STATUS_OK)
            throw std::runtime_error(statusText(status));
    }

    MockSensor sensor;
    xn::UserGenerator users;
    xn::GestureGenerator gestures;
    xn::HandsGenerator hands;
};

std::vector<XnUserID> usersOf(xn::UserGenerator& users)
{
    XnUserID ids[16];
    XnUInt16 count = 16;
    users.GetUsers(ids, count);
    return {ids, ids + count};
}

TEST(Lifetime, ContextsComeAndGoWithoutLeavingAThread)
{
    constexpr int CYCLES = 50;
    const Camera camera{{160, 120}, 1200, 8};
    const Scene scene(camera);
    const cv::Mat someone = scene.render(scene::Person{}).depth;
    const Registration registration(testing::sampleDirectory());

    // The runtime starts a thread of its own in the first context, and keeps it.
    {
        const Tracker first(camera);
    }
    const int threads = threadCount();
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        Tracker tracker(camera);
        tracker.sensor.play(someone, tracker.users);
        ASSERT_GT(threadCount(), threads) << "The user generator's worker is missing";
        // Half of the clients stop before they release; the runtime does not.
        if (cycle % 2)
            tracker.sensor.context().StopGeneratingAll();
    }
    EXPECT_EQ(threadCount(), threads);
}

/// Someone who walks in once the room has been seen empty.
std::vector<cv::Mat> walkIn(const Scene& scene)
{
    std::vector<cv::Mat> frames(10, scene.render().depth);
    for (int i = 0; i < 30; ++i)
        frames.push_back(scene.render(scene::walker({-2000, 2800}, 90, 50.0f * i)).depth);
    return frames;
}

cv::Mat labelsOf(xn::UserGenerator& users)
{
    xn::SceneMetaData labels;
    users.GetUserPixels(0, labels);
    return cv::Mat(labels.YRes(), labels.XRes(), CV_16U, const_cast<XnLabel*>(labels.Data()))
        .clone();
}

bool equal(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && cv::countNonZero(a != b) == 0;
}

TEST(Lifetime, TwoContextsTrackSideBySideAndOneAfterTheOther)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    const std::vector<cv::Mat> frames = walkIn(scene);
    // The sample's segmentation looks for the floor on a clock, so its labels depend on the speed
    // of each run as well; this one depends on the frames alone.
    const SampleVariant classic("Segmentation", "StereoSegmentation");
    const Registration registration(classic.path());

    // Side by side, each context sees what it would see alone.
    auto first = std::make_unique<Tracker>(camera);
    auto second = std::make_unique<Tracker>(camera);
    std::vector<cv::Mat> labels;
    for (size_t i = 0; i < frames.size(); ++i) {
        first->sensor.play(frames[i], first->users);
        second->sensor.play(i % 2 ? frames[i] : frames[i].clone(), second->users);
        labels.push_back(labelsOf(first->users));
        ASSERT_TRUE(equal(labels.back(), labelsOf(second->users))) << "frame " << i;
    }
    EXPECT_EQ(usersOf(first->users).size(), 1u);
    EXPECT_EQ(usersOf(second->users).size(), 1u);

    // After the first has gone, a new one starts as the first did.
    first.reset();
    auto third = std::make_unique<Tracker>(camera);
    for (size_t i = 0; i < frames.size(); ++i) {
        third->sensor.play(frames[i], third->users);
        ASSERT_TRUE(equal(labels[i], labelsOf(third->users))) << "frame " << i;
    }
    EXPECT_EQ(usersOf(third->users).size(), 1u);
}

TEST(Lifetime, ReleasedGestureAndHandsGeneratorsLeaveTheUserGeneratorAlone)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    const Registration registration(testing::sampleDirectory());
    Tracker tracker(camera);
    // Both stand on the user generator's events: the gesture generator starts tracking whoever
    // comes, and the hands generator creates their hands.
    tracker.gestures.Release();
    tracker.hands.Release();

    for (const cv::Mat& depth : walkIn(scene))
        tracker.sensor.play(depth, tracker.users);
    const std::vector<XnUserID> users = usersOf(tracker.users);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_FALSE(tracker.users.GetSkeletonCap().IsTracking(users.front()));
}

/// An application that lets go of its user generator from its lost-user handler, on the worker's
/// thread, once the application has said so.
class LastOwner {
public:
    xn::UserGenerator users;
    XnCallbackHandle callbacks = nullptr;

    static void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator&, XnUserID, void*) {}

    static void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator&, XnUserID, void* cookie)
    {
        auto& owner = *static_cast<LastOwner*>(cookie);
        {
            std::unique_lock lock(owner._mutex);
            ++owner._lostUsers;
            owner._changed.wait(lock, [&] { return owner._mayRelease; });
        }
        owner.users.UnregisterUserCallbacks(owner.callbacks);
        owner.users.Release();
        const std::lock_guard lock(owner._mutex);
        owner._released = true;
    }

    int lostUsers()
    {
        const std::lock_guard lock(_mutex);
        return _lostUsers;
    }

    void mayRelease()
    {
        const std::lock_guard lock(_mutex);
        _mayRelease = true;
        _changed.notify_all();
    }

    bool hasReleased()
    {
        const std::lock_guard lock(_mutex);
        return _released;
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _lostUsers = 0;
    bool _mayRelease = false;
    bool _released = false;
};

TEST(Lifetime, AUserGeneratorReleasedInItsOwnHandlerLeavesTheApplicationRunning)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    // Lets go of a user a fixed number of frames after the last is seen.
    const SampleVariant classic("Segmentation", "StereoSegmentation");
    const Registration registration(classic.path());
    MockSensor sensor(camera);
    xn::SceneAnalyzer analyzer;
    ASSERT_EQ(analyzer.Create(sensor.context()), XN_STATUS_OK); // The user generator's own.
    LastOwner owner;
    ASSERT_EQ(owner.users.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(owner.users.RegisterUserCallbacks(LastOwner::onNewUser, LastOwner::onLostUser, &owner,
                                                owner.callbacks),
              XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);
    for (const cv::Mat& depth : walkIn(scene))
        sensor.play(depth, owner.users);
    ASSERT_EQ(usersOf(owner.users).size(), 1u);

    // The user generator loses the user 10 s after the segmentation does. The worker then holds
    // the last share of the node, and the application stays out of the runtime until it has gone.
    const int threads = threadCount();
    const cv::Mat empty = scene.render().depth;
    for (int i = 0; i < 70; ++i)
        sensor.play(empty, owner.users);
    advanceUserClock(10000);
    sensor.play(empty, analyzer);
    waitUntil([&] { return owner.lostUsers() > 0; }, "The user is not lost");
    owner.mayRelease();
    waitUntil([&] { return owner.hasReleased() && threadCount() < threads; },
              "The user generator's worker does not end");
    EXPECT_EQ(owner.lostUsers(), 1);
    EXPECT_EQ(threadCount(), threads - 1);

    sensor.play(empty, analyzer);
    EXPECT_EQ(analyzer.GetFrameID(), sensor.frameId());
}

/// A new-user handler that takes its time: it holds the worker until the application lets it go
/// on, and reads the user's pixels before and after.
class SlowHandler {
public:
    static void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator& users, XnUserID id, void* cookie)
    {
        auto& handler = *static_cast<SlowHandler*>(cookie);
        std::unique_lock lock(handler._mutex);
        if (handler._held)
            return;
        handler._before = labelsOf(users) == id;
        handler._held = true;
        handler._changed.wait(lock, [&] { return handler._goOn; });
        handler._after = labelsOf(users) == id;
    }

    bool isHolding()
    {
        const std::lock_guard lock(_mutex);
        return _held && !_goOn;
    }

    void goOn()
    {
        const std::lock_guard lock(_mutex);
        _goOn = true;
        _changed.notify_all();
    }

    /// Masks of the user.
    std::pair<cv::Mat, cv::Mat> seen()
    {
        const std::lock_guard lock(_mutex);
        return {_before, _after};
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _held = false;
    bool _goOn = false;
    cv::Mat _before;
    cv::Mat _after;
};

TEST(Lifetime, AHandlerThatTakesItsTimeSeesItsOwnFrameWhileTheApplicationGoesOn)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    const Registration registration(testing::sampleDirectory());
    MockSensor sensor(camera);
    xn::SceneAnalyzer analyzer;
    xn::UserGenerator users;
    ASSERT_EQ(analyzer.Create(sensor.context()), XN_STATUS_OK); // The user generator's own.
    ASSERT_EQ(users.Create(sensor.context()), XN_STATUS_OK);
    SlowHandler handler;
    XnCallbackHandle callbacks = nullptr;
    ASSERT_EQ(users.RegisterUserCallbacks(SlowHandler::onNewUser, nullptr, &handler, callbacks),
              XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);

    const std::vector<cv::Mat> frames = walkIn(scene);
    for (size_t i = 0; i < frames.size() && !handler.isHolding(); ++i) {
        sensor.play(frames[i], analyzer);
        // Until the worker has finished the frame, or is held in the handler.
        waitUntil([&] { return !users.IsNewDataAvailable() || handler.isHolding(); },
                  "The worker neither finishes frame " + std::to_string(i) + " nor is held");
    }
    ASSERT_TRUE(handler.isHolding()) << "Nobody was found";
    // Both of the depth node's buffers, and the scene node's, are filled anew meanwhile.
    const cv::Mat empty = scene.render().depth;
    sensor.play(empty, analyzer);
    sensor.play(empty, analyzer);
    handler.goOn();
    waitForWorker(users);
    sensor.context().StopGeneratingAll();
    users.UnregisterUserCallbacks(callbacks);

    const auto [before, after] = handler.seen();
    EXPECT_GT(cv::countNonZero(before), 500);
    EXPECT_EQ(cv::countNonZero(before != after), 0);
}

/// Handlers that do what applications do from within them, on the worker's thread.
struct Meddler {
    xn::UserGenerator* users;
    std::atomic<int> newUsers{0};
    std::atomic<int> stops{0};

    static void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator& users, XnUserID id, void* cookie)
    {
        auto& meddler = *static_cast<Meddler*>(cookie);
        ++meddler.newUsers;
        XnPoint3D centre{};
        users.GetCoM(id, centre);
        xn::SceneMetaData pixels;
        users.GetUserPixels(id, pixels);
        users.GetSkeletonCap().RequestCalibration(id, TRUE);
        users.GetSkeletonCap().StartTracking(id);
        users.GetSkeletonCap().Reset(id);
        // Stops the worker that runs this handler; the application starts it again.
        users.StopGenerating();
        ++meddler.stops;
    }

    static void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator& users, XnUserID id, void*)
    {
        users.GetSkeletonCap().StopTracking(id);
    }
};

TEST(Lifetime, HandlersAndTheApplicationStartStopAndQueryWhileTheWorkerRuns)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    const Registration registration(testing::sampleDirectory());
    Tracker tracker(camera);
    Meddler meddler{&tracker.users};
    XnCallbackHandle callbacks = nullptr;
    ASSERT_EQ(tracker.users.RegisterUserCallbacks(Meddler::onNewUser, Meddler::onLostUser, &meddler,
                                                  callbacks),
              XN_STATUS_OK);

    xn::SkeletonCapability skeleton = tracker.users.GetSkeletonCap();
    for (int i = 0; i < 40; ++i) {
        const cv::Mat depth = scene.render(scene::walker({-1000, 2800}, 90, 30.0f * i)).depth;
        if (!tracker.users.IsGenerating()) {
            ASSERT_EQ(tracker.users.StartGenerating(), XN_STATUS_OK);
        }
        tracker.sensor.play(depth, tracker.users);

        // From the application's thread, while the worker may be busy with the next frame.
        for (const XnUserID id : usersOf(tracker.users)) {
            XnSkeletonJointPosition head{};
            skeleton.GetSkeletonJointPosition(id, XN_SKEL_HEAD, head);
            if (i % 7 == 0)
                skeleton.Reset(id);
            if (i % 11 == 0) {
                skeleton.StopTracking(id);
                skeleton.StartTracking(id);
            }
        }
        if (i % 13 == 0) {
            const cv::Mat labels = labelsOf(tracker.users);
            tracker.users.StopGenerating();
            tracker.users.StartGenerating();
            // Until the next update, whichever thread asks.
            EXPECT_TRUE(equal(labelsOf(tracker.users), labels)) << "frame " << i;
        }
    }
    EXPECT_EQ(meddler.newUsers, 1);
    EXPECT_EQ(meddler.stops, 1);
    EXPECT_EQ(usersOf(tracker.users).size(), 1u);
    tracker.users.UnregisterUserCallbacks(callbacks);
}

/// A new-user handler that stops the node on its first call, and notes whether the node was
/// generating at each.
struct Stopper {
    std::mutex mutex;
    std::vector<bool> generating;
    XnUInt16 usersAtStop = 0;

    static void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator& users, XnUserID, void* cookie)
    {
        auto& stopper = *static_cast<Stopper*>(cookie);
        const std::lock_guard lock(stopper.mutex);
        stopper.generating.push_back(users.IsGenerating());
        if (stopper.generating.size() == 1) {
            stopper.usersAtStop = users.GetNumberOfUsers();
            users.StopGenerating();
        }
    }

    static void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator&, XnUserID, void*) {}
};

TEST(Lifetime, EventsThatAHandlerStopsShortAreRaisedOnlyOnceTheNodeRunsAgain)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    // Both walkers are then found in the same frame.
    const SampleVariant classic("Segmentation", "StereoSegmentation");
    const Registration registration(classic.path());
    MockSensor sensor(camera);
    xn::UserGenerator users;
    ASSERT_EQ(users.Create(sensor.context()), XN_STATUS_OK);
    Stopper stopper;
    XnCallbackHandle callbacks = nullptr;
    ASSERT_EQ(
        users.RegisterUserCallbacks(Stopper::onNewUser, Stopper::onLostUser, &stopper, callbacks),
        XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);

    std::vector<cv::Mat> frames(10, scene.render().depth);
    for (int i = 0; i < 20; ++i) {
        frames.push_back(scene
                             .render({scene::walker({-1500, 2600}, 90, 20.0f * i),
                                      scene::walker({1500, 3200}, -90, 20.0f * i)})
                             .depth);
    }
    for (const cv::Mat& depth : frames) {
        if (!users.IsGenerating()) {
            ASSERT_EQ(users.StartGenerating(), XN_STATUS_OK);
        }
        sensor.play(depth, users);
    }
    sensor.context().StopGeneratingAll();
    users.UnregisterUserCallbacks(callbacks);

    const std::lock_guard lock(stopper.mutex);
    ASSERT_EQ(stopper.usersAtStop, 2) << "Both must be new in the frame whose handler stops";
    EXPECT_EQ(stopper.generating, std::vector<bool>({true, true}));
}

TEST(Lifetime, AThreadThatTheApplicationStartsAfterAStopCanStartTheNodeAgain)
{
    const Camera camera{{160, 120}, 1200, 8};
    const Scene scene(camera);
    const Registration registration(testing::sampleDirectory());
    MockSensor sensor(camera);
    xn::UserGenerator users;
    ASSERT_EQ(users.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);

    const cv::Mat empty = scene.render().depth;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        sensor.play(empty, users);
        // Ends the worker, whose id the C library commonly gives to the next thread.
        users.StopGenerating();
        XnStatus status = XN_STATUS_ERROR;
        bool generating = false;
        std::thread([&] {
            status = users.StartGenerating();
            generating = users.IsGenerating();
        }).join();
        ASSERT_EQ(status, XN_STATUS_OK);
        ASSERT_TRUE(generating);
    }
    sensor.play(empty, users);
    EXPECT_EQ(users.GetFrameID(), sensor.frameId());
}

} // namespace
} // namespace qel::runtime
