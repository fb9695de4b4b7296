#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <string>

namespace qel::utils::display {

/// Shows a debug view, in a window at `position` (screen pixels) if one is given. Does nothing on
/// a machine without a display, where opening a window would abort the host.
void show(const std::string& window, const cv::Mat& image,
          std::optional<cv::Point> position = std::nullopt);

using Viewer = void (*)(const std::string& window, const cv::Mat& image);

/// Sends every later view to `viewer` instead of a window; null brings the windows back.
void setViewer(Viewer viewer);

} // namespace qel::utils::display
