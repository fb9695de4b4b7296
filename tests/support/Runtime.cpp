/*
 * Drives OpenNI with frames made by a test, in time that the test controls. Each frame shown moves
 * the user clock on by one frame interval, so the module's sense of time follows the frames and
 * not the speed of the machine. Waiting is done by polling against a deadline, which turns a hang
 * into an exception.
 */
#include "support/Runtime.h"

#include "recording/MockDepth.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace qel::runtime {
namespace {

constexpr auto WAIT_DEADLINE = std::chrono::seconds(20);

// Atomic, so that a thread of the module can read it while a test sets it.
std::atomic<double> userClockMs{0};

double userClock()
{
    return userClockMs;
}

/// Puts our clock into the module, which the first context has loaded by now.
void installUserClock()
{
    static bool installed = false;
    if (installed)
        return;
    // RTLD_NOLOAD only finds a module that is already in the process. A null result means that no
    // context has loaded it yet.
    void* module = dlopen(HALVANE_TESTING_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        throw std::runtime_error(std::string("The module is not loaded: ") +
                                 HALVANE_TESTING_MODULE);
    using SetClock = void (*)(double (*)());
    auto* setClock = reinterpret_cast<SetClock>(dlsym(module, "halvaneSetUserClock"));
    if (!setClock)
        throw std::runtime_error("The module has no clock to set");
    setClock(userClock);
    // Gives back only the reference that `dlopen` added above; the module stays loaded through the
    // one that was there before.
    dlclose(module);
    installed = true;
}

} // namespace

SampleVariant::SampleVariant(const std::string& section, const std::string& type,
                             const std::vector<std::pair<std::string, std::string>>& replacements)
{
    std::ifstream file(testing::sampleDirectory() + "halvane.config");
    const std::string sample{std::istreambuf_iterator<char>(file), {}};
    const size_t start = sample.find('"' + section + "\": {");
    // If the section is missing, `start` is npos and this search yields npos as well, so one check
    // covers both.
    const size_t key = sample.find("\"Type\": \"", start);
    if (start == std::string::npos || key == std::string::npos)
        throw std::runtime_error("The sample configuration has no \"" + section + ".Type\"");
    const size_t value = key + std::string("\"Type\": \"").size();
    // `value` is just past the opening quote and `end` is at the closing one, so only the text
    // between them is exchanged and both quotes survive.
    const size_t end = sample.find('"', value);
    _directory.linkFilesOf(testing::sampleDirectory());
    std::string variant = sample.substr(0, value) + type + sample.substr(end);
    // Applied in order to the text that already has the new type, so a later replacement sees the
    // result of the earlier ones.
    for (const auto& [from, to] : replacements)
        variant = testing::replaced(variant, from, to);
    _directory.write("halvane.config", variant);
}

void setUserClock(double nowMs)
{
    userClockMs = nowMs;
}

void advanceUserClock(double ms)
{
    userClockMs = userClockMs + ms;
}

MockSensor::MockSensor(const scene::Camera& camera)
{
    recording::check(_context.Init(), "Starting OpenNI");
    recording::createMockDepth(_context, camera, _depth);
}

MockSensor::~MockSensor()
{
    // Generation stops before the node is released, and the context goes last because the node
    // belongs to it.
    _context.StopGeneratingAll();
    _depth.Release();
    _context.Release();
}

void MockSensor::play(const cv::Mat& depth, xn::Generator& node)
{
    show(depth);
    recording::check(_context.WaitOneUpdateAll(node), "Updating");
    if (node.GetInfo().GetDescription().Type == XN_NODE_TYPE_USER) {
        xn::UserGenerator users(node.GetHandle());
        waitForWorker(users);
    }
}

void MockSensor::show(const cv::Mat& depth)
{
    if (_frameId == 0)
        installUserClock();
    // Ids start at 1, so the first frame is stamped 33333 microseconds, and the user clock moves
    // on by 33.333 ms.
    ++_frameId;
    advanceUserClock(recording::FRAME_INTERVAL_US / 1000.0);
    // `SetData` takes one unbroken block. A view into a larger image has gaps between its rows,
    // which `clone` closes up.
    const cv::Mat pixels = depth.isContinuous() ? depth : depth.clone();
    recording::check(_depth.SetData(_frameId, _frameId * recording::FRAME_INTERVAL_US,
                                    pixels.total() * pixels.elemSize(), pixels.ptr<XnDepthPixel>()),
                     "Playing a frame");
}

void waitUntil(const std::function<bool()>& done, const std::string& failure)
{
    // A steady clock, so a change of the system time cannot shorten or stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + WAIT_DEADLINE;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(failure);
        std::this_thread::yield();
    }
}

void waitForWorker(xn::UserGenerator& users)
{
    waitUntil([&] { return !users.IsNewDataAvailable(); },
              "The user generator's worker does not finish its frame");
}

int threadCount()
{
    int count = 0;
    // Linux keeps one entry here for each thread of the process.
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

std::string statusText(XnStatus status)
{
    return xnGetStatusString(status);
}

} // namespace qel::runtime
