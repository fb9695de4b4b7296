/*
 * Narrows users to the served ids, 0 to 5, whether they come from a label map or from a list. The
 * label-map path starts at 1, because label 0 is nobody.
 */
#include "UserGenerator/UserSelection.h"

#include <opencv2/imgproc.hpp>

namespace qel::module {
namespace {

bool isServed(const halvane::User& user)
{
    return user.id >= 0 && user.id <= MAX_SERVED_USER_ID;
}

} // namespace

std::vector<halvane::User> usersInLabels(const cv::Mat& labels)
{
    const Presence presence = presenceIn(labels);
    std::vector<halvane::User> users;
    for (int id = 1; id <= MAX_SERVED_USER_ID; ++id) {
        if (presence[id])
            users.push_back({id});
    }
    return users;
}

cv::Mat fittedTo(const cv::Mat& labels, cv::Size size)
{
    // On this path the result shares its pixels with `labels`; a resized map has its own.
    if (labels.size() == size)
        return labels;
    cv::Mat fitted;
    cv::resize(labels, fitted, size, 0, 0, cv::INTER_NEAREST);
    return fitted;
}

Presence presenceOf(const std::vector<halvane::User>& users)
{
    Presence presence;
    for (const halvane::User& user : users) {
        if (isServed(user))
            presence[user.id] = true;
    }
    return presence;
}

std::vector<halvane::User> selectUsers(const std::vector<halvane::User>& users, int limit)
{
    std::vector<halvane::User> selected;
    for (const halvane::User& user : users) {
        // A negative limit becomes a huge size_t and so never stops the list. Unserved ids take no
        // place: 9, 4, 1 with limit 2 give 4, 1.
        if (isServed(user) && selected.size() < static_cast<size_t>(limit))
            selected.push_back(user);
    }
    return selected;
}

} // namespace qel::module
