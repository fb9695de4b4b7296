#pragma once

#include "UserGenerator/UserRepository.h"

#include "middleware/User.h"

#include <vector>

namespace qel::module {

/// Users with a higher id are listed, but get neither events nor a skeleton.
constexpr int MAX_SERVED_USER_ID = 5;

/// The served users of a scene node that gives only a label map, with nothing known but their ids.
std::vector<halvane::User> usersInLabels(const cv::Mat& labels);

/// A label map of another vendor's scene node, which may work at a resolution of its own, at the
/// depth frame's `size`. Every pixel keeps an id of the original; none is blended.
cv::Mat fittedTo(const cv::Mat& labels, cv::Size size);

/// The served ids among `users`.
Presence presenceOf(const std::vector<halvane::User>& users);

/// The first `limit` of the served `users`; all of them for a negative limit.
std::vector<halvane::User> selectUsers(const std::vector<halvane::User>& users, int limit);

} // namespace qel::module
