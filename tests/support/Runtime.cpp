#include "support/Runtime.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace qel::runtime {
namespace {

constexpr char INSTALL_PATH[] = "OPEN_NI_INSTALL_PATH";
constexpr XnUInt64 FRAME_INTERVAL_US = 33333;
constexpr auto WORKER_DEADLINE = std::chrono::seconds(20);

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
    void* module = dlopen(HALVANE_TESTING_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        throw std::runtime_error(std::string("The module is not loaded: ") +
                                 HALVANE_TESTING_MODULE);
    using SetClock = void (*)(double (*)());
    auto* setClock = reinterpret_cast<SetClock>(dlsym(module, "halvaneSetUserClock"));
    if (!setClock)
        throw std::runtime_error("The module has no clock to set");
    setClock(userClock);
    dlclose(module);
    installed = true;
}

void check(XnStatus status, const char* what)
{
    if (status != XN_STATUS_OK)
        throw std::runtime_error(std::string(what) + ": " + xnGetStatusString(status));
}

} // namespace

Registration::Registration(const std::string& configurationDir)
{
    namespace fs = std::filesystem;
    const char* previous = std::getenv(INSTALL_PATH);
    _hadPrevious = previous != nullptr;
    _previous = previous ? previous : "";

    char pattern[] = "/tmp/halvane-openni-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("Cannot make a directory for the registration");
    _root = pattern;
    fs::create_directories(_root + "/var/lib/ni");

    std::string directory = configurationDir;
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    std::ofstream list(_root + "/var/lib/ni/modules.xml");
    list << "<Modules>\n";
    for (const char* stock : {"MockNodes", "Codecs", "Recorder"})
        list << "  <Module path=\"/usr/lib/libnim" << stock << ".so.0\"/>\n";
    list << "  <Module path=\"" << HALVANE_TESTING_MODULE << "\" configDir=\"" << directory
         << "\"/>\n</Modules>\n";
    setenv(INSTALL_PATH, _root.c_str(), 1);
}

Registration::~Registration()
{
    if (_hadPrevious)
        setenv(INSTALL_PATH, _previous.c_str(), 1);
    else
        unsetenv(INSTALL_PATH);
    std::error_code ignored;
    std::filesystem::remove_all(_root, ignored);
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
    check(_context.Init(), "Init");
    check(_depth.Create(_context), "Creating the mock depth node");

    XnMapOutputMode mode{};
    mode.nXRes = camera.size.width;
    mode.nYRes = camera.size.height;
    mode.nFPS = 30;
    const XnFieldOfView fieldOfView{camera.horizontalFov, camera.verticalFov()};
    check(_depth.SetIntProperty(XN_PROP_SUPPORTED_MAP_OUTPUT_MODES_COUNT, 1), "Modes");
    check(_depth.SetGeneralProperty(XN_PROP_SUPPORTED_MAP_OUTPUT_MODES, sizeof mode, &mode),
          "Modes");
    check(_depth.SetMapOutputMode(mode), "Mode");
    check(_depth.SetGeneralProperty(XN_PROP_FIELD_OF_VIEW, sizeof fieldOfView, &fieldOfView),
          "Field of view");
    check(_depth.SetIntProperty(XN_PROP_DEVICE_MAX_DEPTH, scene::Scene::RANGE_MM), "Range");
    check(_depth.SetIntProperty(XN_PROP_STATE_READY, TRUE), "Ready");
}

MockSensor::~MockSensor()
{
    _context.StopGeneratingAll();
    _depth.Release();
    _context.Release();
}

void MockSensor::play(const cv::Mat& depth, xn::Generator& node)
{
    if (_frameId == 0)
        installUserClock();
    ++_frameId;
    advanceUserClock(FRAME_INTERVAL_US / 1000.0);
    const cv::Mat pixels = depth.isContinuous() ? depth : depth.clone();
    check(_depth.SetData(_frameId, _frameId * FRAME_INTERVAL_US, pixels.total() * pixels.elemSize(),
                         pixels.ptr<XnDepthPixel>()),
          "Playing a frame");
    check(_context.WaitOneUpdateAll(node), "Updating");
    if (node.GetInfo().GetDescription().Type == XN_NODE_TYPE_USER) {
        xn::UserGenerator users(node.GetHandle());
        waitForWorker(users);
    }
}

void waitForWorker(xn::UserGenerator& users)
{
    const auto deadline = std::chrono::steady_clock::now() + WORKER_DEADLINE;
    while (users.IsNewDataAvailable()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("The user generator's worker does not finish its frame");
        std::this_thread::yield();
    }
}

int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

std::string statusText(XnStatus status)
{
    return xnGetStatusString(status);
}

} // namespace qel::runtime
