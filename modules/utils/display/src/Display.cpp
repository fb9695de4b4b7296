/*
 * Shows images in highgui windows, or passes them to the viewer set through `setViewer`, which
 * takes precedence and needs no display.
 */
#include "display/Display.h"

#include <opencv2/highgui.hpp>

#include <atomic>
#include <cstdlib>

namespace qel::utils::display {
namespace {

std::atomic<Viewer> replacement{nullptr};

bool hasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty text counts as unset.
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

void show(const std::string& window, const cv::Mat& image, std::optional<cv::Point> position)
{
    // Read once, so that the test and the call use the same pointer even if another thread changes
    // it.
    if (const Viewer viewer = replacement) {
        viewer(window, image);
    } else if (hasDisplay() && !image.empty()) {
        cv::imshow(window, image);
        if (position)
            cv::moveWindow(window, position->x, position->y);
    }
}

void setViewer(Viewer viewer)
{
    replacement = viewer;
}

} // namespace qel::utils::display
