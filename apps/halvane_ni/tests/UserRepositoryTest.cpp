#include "UserGenerator/UserRepository.h"

#include <gmock/gmock.h>

namespace qel::module {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double TIMEOUT_MS = 10000;

struct Clock {
    double nowMs = 0;
};

Presence present(std::initializer_list<int> ids)
{
    Presence presence;
    for (const int id : ids)
        presence[id] = true;
    return presence;
}

TEST(UserRepository, ReportsNewcomersAtOnceAndTheMissingOnlyAfterTheTimeout)
{
    Clock clock;
    UserRepository repository(TIMEOUT_MS, [&clock] { return clock.nowMs; });
    EXPECT_THAT(repository.getNewUsers(), IsEmpty());

    // Id 0 is nobody, and newcomers come in the order of their ids.
    repository.update(present({0, 3, 1}));
    EXPECT_THAT(repository.getNewUsers(), ElementsAre(1, 3));
    EXPECT_THAT(repository.getLostUsers(), IsEmpty());

    // A drop-out shorter than the timeout goes unnoticed, and so does one of exactly the timeout.
    clock.nowMs = 9000;
    repository.update(present({3}));
    clock.nowMs = 10000;
    repository.update(present({}));
    EXPECT_THAT(repository.getNewUsers(), IsEmpty());
    EXPECT_THAT(repository.getLostUsers(), IsEmpty());
    repository.update(present({1}));
    EXPECT_THAT(repository.getNewUsers(), IsEmpty());

    // Then they are lost in the order in which they became known, and come back as newcomers.
    clock.nowMs = 19000.5;
    repository.update(present({2}));
    EXPECT_THAT(repository.getNewUsers(), ElementsAre(2));
    EXPECT_THAT(repository.getLostUsers(), ElementsAre(3));
    clock.nowMs = 30000;
    repository.update(present({3}));
    EXPECT_THAT(repository.getNewUsers(), ElementsAre(3));
    EXPECT_THAT(repository.getLostUsers(), ElementsAre(1, 2));
    EXPECT_THAT(repository.getKnownUsers(), ElementsAre(3));
}

TEST(UserRepository, ReadsPresenceFromALabelMap)
{
    cv::Mat labels = cv::Mat::zeros(4, 4, CV_16U);
    labels.at<uint16_t>(1, 1) = 2;
    labels.at<uint16_t>(2, 2) = 25;
    labels.at<uint16_t>(3, 3) = 26;
    EXPECT_EQ(presenceIn(labels), present({0, 2, 25}));
}

} // namespace
} // namespace qel::module
