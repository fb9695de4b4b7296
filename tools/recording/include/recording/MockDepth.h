#pragma once

#include "scene/Camera.h"

#include <XnCppWrapper.h>

#include <string>

namespace qel::recording {

/// Makes a mock depth node of `context` behave like a sensor with `camera`'s size and field of
/// view. It then shows each frame that `SetData` gives it. Throws, naming the step, on failure.
void createMockDepth(xn::Context& context, const scene::Camera& camera,
                     xn::MockDepthGenerator& depth);

/// Throws with `what` and OpenNI's text unless `status` is success.
void check(XnStatus status, const std::string& what);

/// Microseconds between frames at 30 frames per second.
constexpr XnUInt64 FRAME_INTERVAL_US = 33333;

} // namespace qel::recording
