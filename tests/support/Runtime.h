#pragma once

#include "scene/Scene.h"

#include <XnCppWrapper.h>
#include <XnPropNames.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace qel::runtime {

/// A private list of OpenNI's modules: the stock mock, recorder and codec modules, and the variant
/// of ours for tests, registered with `configurationDir`. Contexts that are initialised while it
/// exists read this list in place of the system's.
class Registration {
public:
    explicit Registration(const std::string& configurationDir);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::string _root;
    std::string _previous;
    bool _hadPrevious;
};

/// Sets the clock by which our user generators notice that a user has gone. Milliseconds.
void setUserClock(double nowMs);
void advanceUserClock(double ms);

/// A context whose only sensor is a mock depth node, which plays the frames that it is given.
class MockSensor {
public:
    /// Reads the registration that is in force.
    explicit MockSensor(const scene::Camera& camera);
    ~MockSensor();

    xn::Context& context() { return _context; }
    xn::MockDepthGenerator& depth() { return _depth; }

    /// Shows the next frame (CV_16U of the camera's size) and updates the nodes once `node` has
    /// it; a user generator's worker has then finished with it too.
    void play(const cv::Mat& depth, xn::Generator& node);
    XnUInt32 frameId() const { return _frameId; }

private:
    xn::Context _context;
    xn::MockDepthGenerator _depth;
    XnUInt32 _frameId = 0;
};

/// Waits, without sleeping, until the user generator has dealt with its newest frame.
void waitForWorker(xn::UserGenerator& users);

/// Threads of this process.
int threadCount();

/// The status text of OpenNI for `status`, for failure messages.
std::string statusText(XnStatus status);

} // namespace qel::runtime
