#include "UserGenerator/UserSelection.h"

#include <gmock/gmock.h>

#include <opencv2/imgproc.hpp>

#include <vector>

namespace qel::module {
namespace {

using halvane::User;
using ::testing::ElementsAreArray;

std::vector<int> idsOf(const std::vector<User>& users)
{
    std::vector<int> ids;
    for (const User& user : users)
        ids.push_back(user.id);
    return ids;
}

std::vector<User> usersWith(const std::vector<int>& ids)
{
    std::vector<User> users;
    for (const int id : ids)
        users.push_back({id});
    return users;
}

TEST(UserSelection, IdsAboveFiveGetNeitherEventsNorSkeletons)
{
    const std::vector<User> users = usersWith({7, 2, 6, 5, 25, 1});
    const Presence presence = presenceOf(users);
    EXPECT_EQ(presence, Presence().set(1).set(2).set(5));
    EXPECT_THAT(idsOf(selectUsers(users, 10)), ElementsAreArray({2, 5, 1}));
}

TEST(UserSelection, TheNumberOfActiveUsersTakesTheFirstInListOrder)
{
    const std::vector<User> three = usersWith({4, 1, 3});
    const struct {
        int activeUsers;
        std::vector<int> selected;
    } cases[] = {
        {0, {}}, {-1, {4, 1, 3}}, {-100, {4, 1, 3}}, {2, {4, 1}}, {3, {4, 1, 3}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.activeUsers);
        EXPECT_THAT(idsOf(selectUsers(three, each.activeUsers)), ElementsAreArray(each.selected));
    }
    // A user whose id is not served takes no place among the active ones.
    EXPECT_THAT(idsOf(selectUsers(usersWith({9, 4, 1}), 2)), ElementsAreArray({4, 1}));
}

TEST(UserSelection, AnotherVendorsLabelsAreServedAtTheDepthFramesSize)
{
    // Half the depth frame's size, with ids on either side of the served ones.
    cv::Mat labels = cv::Mat::zeros(60, 80, CV_16U);
    labels(cv::Rect(10, 10, 10, 20)).setTo(3);
    labels(cv::Rect(21, 10, 10, 20)).setTo(1);
    labels(cv::Rect(40, 30, 10, 20)).setTo(6);
    labels(cv::Rect(60, 5, 2, 2)).setTo(5);

    const cv::Mat fitted = fittedTo(labels, {160, 120});
    ASSERT_EQ(fitted.size(), cv::Size(160, 120));
    ASSERT_EQ(fitted.type(), CV_16U);
    // Each pixel keeps the id of the pixel that it stands for, also where two users meet.
    for (int row = 0; row < fitted.rows; ++row) {
        for (int col = 0; col < fitted.cols; ++col)
            ASSERT_EQ(fitted.at<uint16_t>(row, col), labels.at<uint16_t>(row / 2, col / 2))
                << "at " << col << ", " << row;
    }
    EXPECT_THAT(idsOf(usersInLabels(fitted)), ElementsAreArray({1, 3, 5}));
    EXPECT_TRUE(usersInLabels(cv::Mat::zeros(120, 160, CV_16U)).empty());
}

} // namespace
} // namespace qel::module
