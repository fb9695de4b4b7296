#pragma once

#include "recording/Registration.h"
#include "scene/Scene.h"
#include "testing/Files.h"

#include <XnCppWrapper.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qel::runtime {

/// A private registration of the variant of our module for tests, with `configurationDir`.
class Registration : public recording::Registration {
public:
    explicit Registration(const std::string& configurationDir)
        : recording::Registration({{HALVANE_TESTING_MODULE, configurationDir}})
    {}
};

/// A configuration directory that is the sample one, but for the "Type" of one section.
class SampleVariant {
public:
    /// The first `from` of each of `replacements` is replaced in the sample configuration as well.
    /// Throws if the sample has no such section, or no such text.
    SampleVariant(const std::string& section, const std::string& type,
                  const std::vector<std::pair<std::string, std::string>>& replacements = {});

    const std::string& path() const { return _directory.path(); }

private:
    testing::TemporaryDirectory _directory;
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
    /// Gives the depth node its next frame, and updates no node.
    void show(const cv::Mat& depth);
    XnUInt32 frameId() const { return _frameId; }

private:
    xn::Context _context;
    xn::MockDepthGenerator _depth;
    XnUInt32 _frameId = 0;
};

/// Waits, without sleeping, until `done` holds; throws `failure` if it still does not after 20 s.
void waitUntil(const std::function<bool()>& done, const std::string& failure);

/// Waits, without sleeping, until the user generator has dealt with its newest frame.
void waitForWorker(xn::UserGenerator& users);

/// Threads of this process.
int threadCount();

/// The status text of OpenNI for `status`, for failure messages.
std::string statusText(XnStatus status);

} // namespace qel::runtime
