/*
 * Sets up an OpenNI mock depth node that takes the place of a camera, so that rendered frames can
 * be fed to a recorder. Its single output mode and its field of view come from the scene's camera,
 * and `check` turns a failing status into an exception.
 */
#include "recording/MockDepth.h"

#include "scene/Scene.h"

#include <XnPropNames.h>

#include <stdexcept>

namespace qel::recording {

void check(XnStatus status, const std::string& what)
{
    if (status != XN_STATUS_OK)
        throw std::runtime_error(what + ": " + xnGetStatusString(status));
}

void createMockDepth(xn::Context& context, const scene::Camera& camera,
                     xn::MockDepthGenerator& depth)
{
    check(depth.Create(context), "Creating a mock depth node");

    XnMapOutputMode mode{};
    mode.nXRes = camera.size.width;
    mode.nYRes = camera.size.height;
    mode.nFPS = 30;
    const XnFieldOfView fieldOfView{camera.horizontalFov, camera.verticalFov()};
    // A recorder refuses a node that has no modes or is not ready.
    check(depth.SetIntProperty(XN_PROP_SUPPORTED_MAP_OUTPUT_MODES_COUNT, 1), "Mode count");
    // The size passed is that of one mode, which agrees with the count set just before.
    check(depth.SetGeneralProperty(XN_PROP_SUPPORTED_MAP_OUTPUT_MODES, sizeof mode, &mode),
          "Modes");
    check(depth.SetMapOutputMode(mode), "Mode");
    check(depth.SetGeneralProperty(XN_PROP_FIELD_OF_VIEW, sizeof fieldOfView, &fieldOfView),
          "Field of view");
    check(depth.SetIntProperty(XN_PROP_DEVICE_MAX_DEPTH, scene::Scene::RANGE_MM), "Range");
    check(depth.SetIntProperty(XN_PROP_STATE_READY, TRUE), "Ready");
}

} // namespace qel::recording
