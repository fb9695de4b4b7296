#include "Room.h"
#include "testing/Errors.h"

#include <gtest/gtest.h>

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
        {{{"Type", "\"PCLSegmentation\""}, {"MAX_DISTANCE", "10"}}, "MAX_DISTANCE"},
        {{{"Type", "\"SimpleSegmentation\""}, {"MAX_DISTANCE", "-4000"}}, "MAX_DISTANCE"},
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

TEST(PeopleTracker, TakesWhatIsMeantOrTheDefault)
{
    const std::map<std::string, std::string> cases[] = {
        {{"median", "5"}},
        {{"Type", "\"MotionSegmentation\""}, {"median", "7"}}, // Only the Stereo one filters.
        {{"Type", "\"simplesegmentation\""}},
        {{"Type", "\"\""}},
        {{"TOFHacks", ""}},
        {{"FloorDetector", "\"none\""}},
        {{"Background", "{\"BackgroundMode\": \"static_first_frame\", "
                        "\"CalibrationFramesNumber\": \"many\"}"}},
    };
    for (const auto& changes : cases) {
        SCOPED_TRACE(changes.begin()->first + ": " + changes.begin()->second);
        EXPECT_EQ(errorOfBuilding(changes), "");
    }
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
    // The box holds the near half of the room, and the walker crosses the far half.
    const std::string box = "{\"x\": 0, \"y\": 0, \"z\": 1500, \"width\": 6000, \"height\": 6000, "
                            "\"depth\": 1600, \"alpha\": 0, \"beta\": 0}";
    const Walk walk(roomCamera({320, 240}), {Crossing{}});
    CapturedStream errors(std::cerr);
    PeopleTracker boxed = walk.makeTracker(configuration({{"BoxCutter", box}}));
    PeopleTracker open = walk.makeTracker(configuration());

    int seenOpenly = 0;
    for (int frame = 0; frame < EMPTY_FRAMES + 80; ++frame) {
        const Tracked inBox = walk.track(boxed, frame);
        seenOpenly += !walk.track(open, frame).users.empty();
        EXPECT_TRUE(inBox.users.empty()) << frame;
    }
    EXPECT_GT(seenOpenly, 20);
}

} // namespace
} // namespace qel::segmentation::testing
