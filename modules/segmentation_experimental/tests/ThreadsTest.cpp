#include "RenderedRoom.h"

#include "preprocessing/PreprocessingStage.h"
#include "resolution/NearRange.h"
#include "resolution/WorkingSize.h"
#include "segmentation_experimental/thread_pool.h"
#include "tracking/TrackingInfo.h"

#include "allocations/Allocations.h"
#include "testing/Errors.h"

#include <gmock/gmock.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <new>
#include <thread>

// Lets a test make one allocation of its own thread fail, so that a frame can be broken off by an
// exception at any step.
namespace {
thread_local long allocationsBeforeFailure = -1; ///< Counts down to the one that fails; -1: none.

/// OpenCV loses the pixels of a matrix whose header it cannot allocate, so its own requests are
/// left alone.
bool madeByOpenCv(const void* caller)
{
    Dl_info library;
    return dladdr(caller, &library) && library.dli_fname &&
           std::strstr(library.dli_fname, "opencv");
}

bool failWhenCountedDown(size_t, const void* caller)
{
    return !(allocationsBeforeFailure >= 0 && !madeByOpenCv(caller) &&
             allocationsBeforeFailure-- == 0);
}
[[maybe_unused]] const bool g_failing = (qel::testing::watchAllocations(failWhenCountedDown), true);
} // namespace

namespace qel::segmentation_experimental {
namespace {

using Pool = thread_pool<std::function<void()>>;

/// Holds a task until it is released.
class Gate {
public:
    void pass() const { _open.wait(); }
    void open() { _opener.set_value(); }

private:
    std::promise<void> _opener;
    std::shared_future<void> _open = _opener.get_future().share();
};

TEST(ThreadPool, TakesATaskOnlyWhileAWorkerIsIdle)
{
    Pool pool(1);
    Gate gate;
    std::atomic<int> runs = 0;
    pool.schedule([&] {
        gate.pass();
        ++runs;
    });
    pool.schedule([&] { runs += 10; }); // Dropped: the one worker is taken.
    gate.open();
    pool.wait();
    EXPECT_EQ(runs, 1);

    pool.schedule([&] { runs += 100; });
    pool.wait();
    EXPECT_EQ(runs, 101);
}

TEST(ThreadPool, NeverBlocksWithoutWork)
{
    Pool idle(1);
    idle.wait();

    Pool none(0);
    bool ran = false;
    none.schedule([&] { ran = true; });
    none.wait();
    EXPECT_FALSE(ran);
}

TEST(ThreadPool, HandsAFailedTaskToTheNextWaitOnly)
{
    Pool pool(1);
    pool.schedule([] { throw std::logic_error("from a task"); });
    EXPECT_EQ(testing::errorOf([&] { pool.wait(); }), "thread_pool: pool_main() error!");
    EXPECT_EQ(testing::errorOf([&] { pool.wait(); }), "");

    pool.schedule(std::function<void()>()); // Calling it throws.
    EXPECT_EQ(testing::errorOf([&] { pool.wait(); }), "thread_pool: pool_main() error!");

    bool ran = false;
    pool.schedule([&] { ran = true; });
    pool.wait();
    EXPECT_TRUE(ran);

    // Nor does a failure that nobody waited for leave the destructor.
    Pool forgotten(1);
    forgotten.schedule([] { throw std::runtime_error("unseen"); });
}

TEST(ThreadPool, FinishesTheRunningTaskWhenDestroyed)
{
    std::atomic<bool> finished = false;
    Gate started, gate;
    std::thread opener;
    {
        Pool pool(1);
        pool.schedule([&] {
            started.open();
            gate.pass();
            finished = true;
        });
        started.pass();
        opener = std::thread([&] { gate.open(); });
    }
    EXPECT_TRUE(finished);
    opener.join();
}

size_t threadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(begin(tasks), end(tasks));
}

/// Runs one segmentator for a while on its own thread, with a frame that is too close among the
/// others, and destroys it straight after its last frame.
void segmentFor(std::chrono::milliseconds duration, bool tofHacks)
{
    const scene::Scene scene(scene::Camera{{320, 240}, 1000, 0});
    const cv::Mat room = scene.render().depth;
    const cv::Mat tooClose(room.size(), CV_16U, cv::Scalar(400));
    UserSegmentator segmentator(paramsOf(scene.camera(), tofHacks), {});
    cv::Mat labels;
    std::vector<halvane::User> users;
    const auto end = std::chrono::steady_clock::now() + duration;
    for (int frame = 0; std::chrono::steady_clock::now() < end; ++frame) {
        const cv::Mat depth =
            frame % 10 == 5
                ? tooClose
                : scene.render(scene::walker({-900, 2600}, 90, 30.f * (frame % 60))).depth;
        segmentator.process(depth, labels);
        segmentator.getUsers(users);
        std::shared_ptr<halvane::IssuesData> issues;
        segmentator.getIssues(issues);
    }
}

TEST(Threads, TwoSegmentatorsRunSideBySideAndLeaveNothingBehind)
{
    cv::setNumThreads(0); // Else OpenCV keeps threads of its own.
    std::srand(2024);
    const int expected = std::rand();
    std::srand(2024);
    std::thread([] {}).join(); // A sanitizer may start a thread of its own with the first one.
    const size_t threadsBefore = threadCount();

    std::thread first(segmentFor, std::chrono::milliseconds(1200), true);
    std::thread second(segmentFor, std::chrono::milliseconds(1100), false);
    first.join();
    second.join();

    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(std::rand(), expected);
}

/// Whether `action` throws `std::bad_alloc` when allocation `failing` of this thread fails, counted
/// from 0. It has made fewer allocations if it does not.
template <typename Action>
bool failsAtAllocation(long failing, Action&& action)
{
    allocationsBeforeFailure = failing;
    bool failed = false;
    try {
        action();
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    allocationsBeforeFailure = -1;
    return failed;
}

TEST(Threads, AFrameBrokenOffLeavesNoTaskAtWork)
{
    cv::setNumThreads(0);
    // Someone near a time-of-flight camera: the frame runs every step but the floor detection.
    const scene::Scene scene;
    const scene::Person near{{0, 1000}};
    const cv::Mat first = scene::withNoise(scene.render(near).depth, 1);
    const cv::Mat second = scene::withNoise(scene.render(near).depth, 2);
    ASSERT_EQ(checkNearRange(first), Range::Near);

    // The first frame of a segmentator allocates in every step, the tasks' included.
    constexpr uint16_t MARK = 7777;
    long failing = 0;
    for (;; ++failing) {
        SCOPED_TRACE(failing);
        UserSegmentator segmentator(paramsOf(scene.camera(), true), {});
        cv::Mat brokenLabels(first.size(), CV_16U, cv::Scalar(1));
        if (!failsAtAllocation(failing, [&] { segmentator.process(first, brokenLabels); }))
            break;
        // Once the exception is out, both images are the caller's again: nothing may still write
        // to the label map, nor read the working depth that the next frame overwrites.
        brokenLabels.setTo(MARK);
        cv::Mat labels;
        segmentator.process(second, labels);
        EXPECT_EQ(cv::countNonZero(brokenLabels != MARK), 0);
    }
    EXPECT_GT(failing, 0) << "no frame was broken off";
}

TEST(Threads, PreprocessingBrokenOffLeavesNoTaskAtWork)
{
    const scene::Scene scene;
    SegmentsInfo info;
    info.params = paramsOf(scene.camera());
    cv::resize(scene::withNoise(scene.render(scene::Person{}).depth, 1), info.workingDepth,
               workingSize(scene.camera().size), 0, 0, cv::INTER_NEAREST);
    info.workingDepth(cv::Rect(0, 0, 8, 8)) = 9000; // Beyond the depths that a new stage expects.
    // A learnt room, so that the background task reads every pixel of the depth.
    BackgroundSubtractor subtractor(BackgroundSettings{});
    TrackingInfo tracking;
    tracking.labels = cv::Mat1w(info.workingDepth.size(), 0);
    for (int frame = 0; frame < 10; ++frame)
        subtractor.update(info, tracking);

    const cv::Mat1w depth = info.workingDepth.clone();
    PreprocessingStage().process(info, subtractor);
    const cv::Mat1b mask = info.backgroundMask.clone();
    ASSERT_GT(cv::countNonZero(mask), 0);

    // A new stage allocates on its first frame in every step.
    long failing = 0;
    for (;; ++failing) {
        SCOPED_TRACE(failing);
        PreprocessingStage stage;
        if (!failsAtAllocation(failing, [&] { stage.process(info, subtractor); }))
            break;
        // The record is the caller's again once the exception is out, and the next frame runs
        // every step.
        info.workingDepth.setTo(0);
        info.backgroundMask.setTo(0);
        depth.copyTo(info.workingDepth);
        stage.process(info, subtractor);
        EXPECT_EQ(cv::countNonZero(info.backgroundMask != mask), 0);
    }
    EXPECT_GT(failing, 0) << "no step was broken off";
}

} // namespace
} // namespace qel::segmentation_experimental
