#include "RenderedRoom.h"

#include "middleware/IssuesData.h"

#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <set>
#include <string>

namespace qel::segmentation_experimental {
namespace {

struct Pair {
    std::vector<scene::Person> people;
    bool rearCovered = false; ///< The rear person, index 1, is partly hidden by the front one.
};

using Path = std::function<Pair(int frame)>;

/// What became of two people in a run.
struct Encounter {
    std::array<std::set<int>, 2> ids; ///< The users that each person was, frame by frame.
    int labelledPixels = 0;
    int rightlyLabelledPixels = 0;
    int coveredFrames = 0;
    int coveredFramesWithIssue = 0;
    int framesWithUnlabelledUsers = 0;
};

bool hasIssue(const halvane::IssuesData& issues, int userId, const std::string& name)
{
    const auto& byUser = dynamic_cast<const halvane::middleware::IssuesDataImpl&>(issues);
    const auto user = byUser.userIssues().find(userId);
    return user != byUser.userIssues().end() && user->second.count(name) > 0;
}

/// The user that covers most of a rendered person, or 0.
int userOf(const Feeder& feeder, int personIndex)
{
    int best = 0;
    double bestOverlap = 0.3;
    for (const halvane::User& user : feeder.users()) {
        if (const double overlap = feeder.overlap(user.id, personIndex); overlap > bestOverlap)
            std::tie(best, bestOverlap) = std::tie(user.id, overlap);
    }
    return best;
}

Encounter follow(const Path& path, int frames, int settleFrames)
{
    const scene::Scene scene;
    UserSegmentator segmentator(paramsOf(scene.camera()), {});
    Feeder feeder(segmentator, scene);
    EXPECT_TRUE(feeder.findFloor());

    Encounter encounter;
    for (int i = 0; i < frames; ++i) {
        const Pair pair = path(i);
        const scene::Frame& frame = feeder.feed(pair.people);
        for (const auto& [id, pixels] : feeder.pixelsByUser())
            encounter.framesWithUnlabelledUsers += pixels == 0;
        if (i < settleFrames)
            continue;

        std::array<int, 2> ids{userOf(feeder, 0), userOf(feeder, 1)};
        for (int person = 0; person < 2; ++person) {
            encounter.ids[person].insert(ids[person]);
            const cv::Mat truth = frame.labels == person + 1;
            encounter.labelledPixels += cv::countNonZero(truth & (feeder.labels() != 0));
            encounter.rightlyLabelledPixels +=
                cv::countNonZero(truth & (feeder.labels() == ids[person]));
        }
        std::shared_ptr<halvane::IssuesData> issues;
        segmentator.getIssues(issues);
        if (pair.rearCovered) {
            ++encounter.coveredFrames;
            encounter.coveredFramesWithIssue += hasIssue(*issues, ids[1], "OcclusionIssue");
        }
    }
    return encounter;
}

/// Each person was one user throughout, each user had pixels, and the pixels were the right ones.
void expectBothFollowed(const Encounter& encounter)
{
    for (const std::set<int>& ids : encounter.ids) {
        EXPECT_EQ(ids.size(), 1u);
        EXPECT_THAT(ids, ::testing::Not(::testing::Contains(0)));
    }
    EXPECT_NE(encounter.ids[0], encounter.ids[1]);
    EXPECT_GE(encounter.rightlyLabelledPixels, 0.9 * encounter.labelledPixels);
    EXPECT_EQ(encounter.framesWithUnlabelledUsers, 0);
}

TEST(Tracking, KeepsTheIdsOfTwoWhoCross)
{
    const scene::Scene scene;
    const Path crossing = [&](int i) {
        Pair pair{{scene::walker({-1300, 2300}, 90, 30.f * i),
                   scene::walker({1300, 2900}, -90, 30.f * i)}};
        const int alone = scene.render(pair.people[1]).people[0].pixelCount;
        const scene::Frame frame = scene.render(pair.people);
        pair.rearCovered =
            frame.people[1].pixelCount < 0.9 * alone && frame.people[1].pixelCount > 0.2 * alone;
        return pair;
    };
    const Encounter encounter = follow(crossing, 90, 20);
    expectBothFollowed(encounter);
    EXPECT_GT(encounter.coveredFrames, 5);
    EXPECT_GE(encounter.coveredFramesWithIssue, 0.8 * encounter.coveredFrames);
}

TEST(Tracking, KeepsTheIdsOfTwoWhoMeetSideBySide)
{
    constexpr float STOP_MM = 1050; // Leaves their hips 500 mm apart, shoulder to shoulder.
    const Path meeting = [&](int i) {
        const float walked = std::min(30.f * i, STOP_MM);
        return Pair{
            {scene::walker({-1300, 2600}, 90, walked), scene::walker({1300, 2600}, -90, walked)}};
    };
    const Encounter encounter = follow(meeting, 80, 30);
    expectBothFollowed(encounter);
}

/// Someone who comes in from the left, at the given points of their walk; for each frame in which
/// they are a user, whether they have a border issue.
std::vector<bool> borderIssuesOnTheWay(Feeder& feeder, const UserSegmentator& segmentator,
                                       const std::vector<int>& steps)
{
    std::vector<bool> borderIssues;
    for (const int step : steps) {
        feeder.feed({scene::walker({-2000, 2600}, 90, 30.f * step)});
        if (feeder.users().empty())
            continue;
        std::shared_ptr<halvane::IssuesData> issues;
        segmentator.getIssues(issues);
        borderIssues.push_back(hasIssue(*issues, feeder.users()[0].id, "FrameBorderIssue"));
    }
    return borderIssues;
}

std::vector<int> stepsFromTo(int first, int last)
{
    std::vector<int> steps;
    for (int step = first; step != last; step += first < last ? 1 : -1)
        steps.push_back(step);
    steps.push_back(last);
    return steps;
}

TEST(Tracking, AFrameTooCloseForgetsEveryone)
{
    const scene::Scene scene;
    UserSegmentator segmentator(paramsOf(scene.camera(), true), {});
    Feeder feeder(segmentator, scene);
    ASSERT_TRUE(feeder.findFloor());
    // They still touch the left side when the camera is covered.
    const std::vector<bool> before = borderIssuesOnTheWay(feeder, segmentator, stepsFromTo(0, 31));
    ASSERT_GE(before.size(), 3u);
    ASSERT_TRUE(before.back());

    const cv::Mat covered(scene.camera().size, CV_16U, cv::Scalar(400));
    cv::Mat labels(covered.size(), CV_16U, cv::Scalar(1));
    EXPECT_EQ(segmentator.process(covered, labels), 0);
    EXPECT_EQ(cv::countNonZero(labels), 0);
    std::vector<halvane::User> users{{}};
    segmentator.getUsers(users);
    EXPECT_TRUE(users.empty());

    // Coming back from where they were, they are found as someone new, with a past of their own:
    // an issue needs three frames at the side.
    feeder.feed({scene::walker({-2000, 2600}, 90, 30.f * 20)});
    EXPECT_TRUE(feeder.users().empty());
    const std::vector<bool> after = borderIssuesOnTheWay(feeder, segmentator, stepsFromTo(21, 35));
    ASSERT_GE(after.size(), 3u);
    EXPECT_THAT(std::vector<bool>(after.begin(), after.begin() + 3),
                ::testing::ElementsAre(false, false, true));
}

TEST(Tracking, TheSideOfWhatTheCameraSeesStaysWhereItIsAfterABlankFrame)
{
    const scene::Scene scene;
    UserSegmentator segmentator(paramsOf(scene.camera()), {});
    Feeder feeder(segmentator, scene);
    feeder.blindLeftColumns(scene.camera().size.width / 10);
    ASSERT_TRUE(feeder.findFloor());
    feeder.feedDepth(cv::Mat(scene.camera().size, CV_16U, cv::Scalar(0)));

    // Half hidden in the columns without depth, they are at the side of the seen area.
    const std::vector<bool> issues = borderIssuesOnTheWay(feeder, segmentator, stepsFromTo(0, 40));
    ASSERT_GE(issues.size(), 3u);
    EXPECT_THAT(issues, ::testing::Contains(true));
}

TEST(Tracking, WhoeverTakesTheIdOfADroppedUserStartsWithoutIssues)
{
    const scene::Scene scene;
    UserSegmentator segmentator(paramsOf(scene.camera()), {});
    Feeder feeder(segmentator, scene);
    ASSERT_TRUE(feeder.findFloor());
    // In, back out until a sliver at the side is left, and there long enough to be dropped.
    std::vector<int> steps = stepsFromTo(0, 31);
    const std::vector<int> back = stepsFromTo(31, 12);
    steps.insert(steps.end(), back.begin(), back.end());
    steps.insert(steps.end(), 70, 11);
    const std::vector<bool> before = borderIssuesOnTheWay(feeder, segmentator, steps);
    ASSERT_GT(before.size(), 60u);
    ASSERT_TRUE(before.back());
    ASSERT_TRUE(feeder.users().empty());

    // When they come in again, the id is theirs, but the past at the side is not.
    const std::vector<bool> after = borderIssuesOnTheWay(feeder, segmentator, stepsFromTo(12, 35));
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(feeder.users()[0].id, 1);
    EXPECT_THAT(std::vector<bool>(after.begin(), after.begin() + 2),
                ::testing::ElementsAre(false, false));
}

} // namespace
} // namespace qel::segmentation_experimental
