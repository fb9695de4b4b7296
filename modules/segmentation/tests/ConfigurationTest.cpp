#include "Room.h"
#include "testing/Errors.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <limits>

namespace qel::segmentation::testing {
namespace {

using qel::testing::CapturedStream;
using qel::testing::errorOf;

std::string errorOfBuilding(const std::map<std::string, std::string>& changes)
{
    return errorOf([&] { PeopleTracker(configuration(changes), 575.816f, 1.02f, 0.81f); });
}

TEST(PeopleTracker, RefusesAConfigurationThatCannotWork)
{
    struct Case {
        std::map<std::string, std::string> changes;
        std::string key; ///< That the message names.
    };
    const Case cases[] = {
        {{{"median", "7"}}, "median"},
        {{{"median", "4"}}, "median"},
        {{{"ScaleFactor", "0"}}, "ScaleFactor"},
        {{{"ScaleFactor", "0.001"}}, "ScaleFactor"},
        {{{"ScaleFactor", "-1"}}, "ScaleFactor"},
        {{{"ScaleFactor", "4.01"}}, "ScaleFactor"},
        {{{"Type", "\"PCLSegmentation\""}, {"MAX_DISTANCE", "10"}}, "MAX_DISTANCE"},
        {{{"Type", "\"SimpleSegmentation\""}, {"MAX_DISTANCE", "-4000"}}, "MAX_DISTANCE"},
        {{{"Type", "\"PCLSegmentation\""}, {"MAX_DISTANCE", "32768"}}, "MAX_DISTANCE"},
        {{{"MOTION_THRESHOLD", "10.0"}}, "MOTION_THRESHOLD"},
        {{{"FloorMaxError", ""}}, "FloorMaxError"},
        {{{"Background", ""}}, "Background.BackgroundMode"},
        {{{"Type", "\"experimental\""}, {"TOFHacks", ""}}, "TOFHacks"},
    };
    for (const auto& [changes, key] : cases) {
        SCOPED_TRACE(key);
        const std::string error = errorOfBuilding(changes);
        EXPECT_NE(error.find(key), std::string::npos) << error;
        EXPECT_NE(error.find("halvane.config"), std::string::npos) << error;
    }
}

/// The label maps and users of a walk across a small view, until the walker is well in it.
std::vector<Tracked> walkThrough(const std::map<std::string, std::string>& changes)
{
    const Walk walk(roomCamera({160, 120}), {Crossing{}});
    PeopleTracker tracker = walk.makeTracker(configuration(changes));
    std::vector<Tracked> frames;
    for (int frame = 0; frame < EMPTY_FRAMES + 40; ++frame)
        frames.push_back(walk.track(tracker, frame));
    return frames;
}

std::vector<int> idsOf(const std::vector<halvane::User>& users)
{
    std::vector<int> ids;
    for (const halvane::User& user : users)
        ids.push_back(user.id);
    return ids;
}

TEST(PeopleTracker, TakesWhatIsMeantOrTheDefault)
{
    const std::string motion = "\"MotionSegmentation\"";
    struct Case {
        std::map<std::string, std::string> changes;
        std::map<std::string, std::string> meant; ///< The same, said in full.
    };
    const Case cases[] = {
        {{{"Type", "\"\""}}, {}}, // Whatever is not another type is the Stereo one.
        {{{"Type", "\"simplesegmentation\""}}, {}}, // Names are matched exactly.
        {{{"TOFHacks", ""}}, {}},                   // Only the experimental one needs it.
        {{{"Type", motion}, {"median", "7"}}, {{"Type", motion}}}, // Only the Stereo one filters.
        // An optional number that is none falls back to its default, which a classic
        // segmentation never reads.
        {{{"Background", "{\"BackgroundMode\": \"static_first_frame\", "
                         "\"CalibrationFramesNumber\": \"many\"}"}},
         {{"Background", "{\"BackgroundMode\": \"static_first_frame\", "
                         "\"CalibrationFramesNumber\": 30}"}}},
    };
    for (const auto& [changes, meant] : cases) {
        SCOPED_TRACE(changes.begin()->first + ": " + changes.begin()->second);
        const std::vector<Tracked> taken = walkThrough(changes);
        const std::vector<Tracked> expected = walkThrough(meant);
        ASSERT_FALSE(expected.back().users.empty());
        for (size_t frame = 0; frame < taken.size(); ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(cv::countNonZero(taken[frame].labels != expected[frame].labels), 0);
            EXPECT_EQ(idsOf(taken[frame].users), idsOf(expected[frame].users));
        }
    }
}

// The walk through an unchanged configuration finds the walker (see above).
TEST(PeopleTracker, SkipsEveryFrameForANegativeSkipFrames)
{
    for (const Tracked& tracked : walkThrough({{"skipFrames", "-1"}})) {
        EXPECT_EQ(cv::countNonZero(tracked.labels), 0);
        EXPECT_TRUE(tracked.users.empty());
    }
}

// The background restarts from the adopting frame, walker included, and the walker is found again
// only once they have moved on.
TEST(PeopleTracker, ForgetsEverybodyWhenItAdoptsAnotherFloor)
{
    constexpr int RAISED_AT = EMPTY_FRAMES + 40;
    const Walk before(roomCamera({160, 120}), {Crossing{}});
    scene::Camera raised = roomCamera({160, 120});
    raised.heightMm += 250;
    const Walk after(raised, {Crossing{}});
    PeopleTracker tracker = before.makeTracker(configuration());
    for (int frame = 0; frame < RAISED_AT; ++frame)
        before.track(tracker, frame);
    // The new floor is adopted in the tenth frame from the raise.
    for (int frame = RAISED_AT; frame < RAISED_AT + 12; ++frame) {
        SCOPED_TRACE(frame);
        const Tracked tracked = after.track(tracker, frame);
        const bool adopted = frame >= RAISED_AT + 9;
        EXPECT_EQ(tracked.users.empty(), adopted);
        EXPECT_EQ(cv::countNonZero(tracked.labels) == 0, adopted);
    }
}

TEST(PeopleTracker, FiltersTheStereoLabelsByTheirMedian)
{
    // Until somebody is labelled, the filter has changed nothing that the next frame builds on.
    const std::vector<Tracked> plain = walkThrough({});
    const std::vector<Tracked> filtered = walkThrough({{"median", "5"}});
    const auto first = std::find_if(plain.begin(), plain.end(), [](const Tracked& tracked) {
        return cv::countNonZero(tracked.labels) > 0;
    });
    ASSERT_NE(first, plain.end());
    cv::Mat expected;
    cv::medianBlur(first->labels, expected, 5);
    const cv::Mat& labels = filtered[first - plain.begin()].labels;
    EXPECT_NE(cv::countNonZero(first->labels != expected), 0);
    EXPECT_EQ(cv::countNonZero(labels != expected), 0);
}

TEST(PeopleTracker, RefusesACameraThatSeesNearlyHalfTheWorld)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float focalLength : {1e-3f, 0.99f, 0.f, -575.f, nan, infinity}) {
        SCOPED_TRACE(focalLength);
        const std::string error =
            errorOf([&] { PeopleTracker(configuration(), focalLength, 3.14f, 3.14f); });
        EXPECT_NE(error.find("focal length"), std::string::npos) << error;
    }
    EXPECT_EQ(errorOf([] { PeopleTracker(configuration(), 1, 3.14f, 3.14f); }), "");
}

TEST(PeopleTracker, SaysSoBeforeABoxCutterFails)
{
    const std::string box = "{\"x\": 0, \"y\": -500, \"z\": 2500, \"width\": 2000, "
                            "\"height\": 1000, \"depth\": 2000, \"alpha\": 0";
    for (const bool isComplete : {true, false}) {
        CapturedStream errors(std::cerr);
        const std::string error =
            errorOfBuilding({{"BoxCutter", box + (isComplete ? ", \"beta\": 0}" : "}")}});
        EXPECT_EQ(errors.text(), "Custom segmentation (box cutter): ON\n");
        EXPECT_EQ(error.find("beta") != std::string::npos, !isComplete) << error;
    }
}

TEST(PeopleTracker, ReportsNoFloorWithoutADetector)
{
    const Walk walk(roomCamera({160, 120}), {});
    PeopleTracker tracker = walk.makeTracker(configuration({{"FloorDetector", "\"none\""}}));
    for (int frame = 0; frame < 12; ++frame)
        walk.track(tracker, frame);
    cv::Point3f point(7, 7, 7), normal(7, 7, 7);
    tracker.getFloor(point, normal);
    EXPECT_EQ(point, cv::Point3f(7, 7, 7));
    EXPECT_EQ(normal, cv::Point3f(7, 7, 7));
}

TEST(PeopleTracker, StartsAfreshForFramesOfAnotherSize)
{
    // Without a floor detector, which would hold the segmentations back for 15 frames, each size
    // gets segmented.
    const std::string none = "\"none\"";
    const std::map<std::string, std::string> cases[] = {
        {{"FloorDetector", none}},
        {{"FloorDetector", none}, {"ScaleFactor", "0.5"}},
        {{"FloorDetector", none}, {"Type", "\"MotionSegmentation\""}},
        {{"FloorDetector", none}, {"median", "5"}, {"Pixelization", "1"}},
        {{"FloorDetector", "\"AdaptiveFloorDetector\""}, {"ScaleFactor", "0.7"}},
        // Fewer than 8 columns at every size, and so a single band of the adaptive floor.
        {{"FloorDetector", "\"AdaptiveFloorDetector\""}, {"ScaleFactor", "0.02"}},
    };
    for (const auto& changes : cases) {
        PeopleTracker tracker(configuration(changes), 575.816f, 1.02f, 0.81f);
        for (const cv::Size size : {cv::Size(320, 240), cv::Size(160, 120), cv::Size(352, 288)}) {
            SCOPED_TRACE(size);
            const Walk walk(roomCamera(size), {});
            for (int frame = 0; frame < 3; ++frame) {
                const Tracked tracked = walk.track(tracker, frame);
                EXPECT_EQ(tracked.labels.size(), size);
                EXPECT_EQ(tracked.labels.type(), CV_16UC1);
            }
        }
    }
}

TEST(PeopleTracker, DropsTheUsersOutsideItsBox)
{
    // One box holds the near half of the room, and the other the far half, which the walker
    // crosses. Neither's bottom face reaches up to the floor.
    const auto box = [](int z) {
        return "{\"x\": 0, \"y\": 0, \"z\": " + std::to_string(z) +
               ", \"width\": 6000, \"height\": 6000, \"depth\": 1600, \"alpha\": 0, \"beta\": 0}";
    };
    const Walk walk(roomCamera({320, 240}), {Crossing{}});
    CapturedStream errors(std::cerr);
    PeopleTracker nearBox = walk.makeTracker(configuration({{"BoxCutter", box(1500)}}));
    PeopleTracker farBox = walk.makeTracker(configuration({{"BoxCutter", box(2900)}}));
    PeopleTracker open = walk.makeTracker(configuration());

    int seenOpenly = 0, seenInFarBox = 0;
    for (int frame = 0; frame < EMPTY_FRAMES + 80; ++frame) {
        EXPECT_TRUE(walk.track(nearBox, frame).users.empty()) << frame;
        seenInFarBox += !walk.track(farBox, frame).users.empty();
        seenOpenly += !walk.track(open, frame).users.empty();
    }
    EXPECT_GT(seenOpenly, 20);
    EXPECT_EQ(seenInFarBox, seenOpenly);
}

} // namespace
} // namespace qel::segmentation::testing
