#include "RenderedRoom.h"

#include "segmentation_experimental/thread_pool.h"

#include "testing/Errors.h"

#include <gmock/gmock.h>

#include <opencv2/core/utility.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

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

} // namespace
} // namespace qel::segmentation_experimental
