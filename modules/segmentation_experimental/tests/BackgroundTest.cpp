/*
 * Runs the whole segmentator on rendered depth frames to see what its background modes hide and
 * what they leave visible. Most tests share `watch`, which shows a motionless person first and
 * brings in a walker later, then counts the frames in which either is found as a user. The others
 * check that a background picture which cannot be used is reported, that the floor survives a
 * frozen background, and that a change of frame size does no harm to the tracking.
 */
#include "RenderedRoom.h"

#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <iostream>
#include <string>

namespace qel::segmentation_experimental {
namespace {

using Mode = BackgroundSettings::Mode;

/// Someone who stands still from the first frame on, as a statue would.
const scene::Person STATUE{{900, 3200}, -20, scene::standingPose(), {}};

// Counted per user and frame, so two users over the same person in one frame would add 2.
struct Outcome {
    int framesWithStatue = 0; ///< After the walker has come in.
    int framesWithWalker = 0;
};

// Feeds `firstFrames`, then the statue alone, then both people. The result covers only the last 30
// frames.
Outcome watch(const BackgroundSettings& background, const std::vector<cv::Mat>& firstFrames = {})
{
    const scene::Scene scene;
    UserSegmentator segmentator(paramsOf(scene.camera()), background);
    Feeder feeder(segmentator, scene);
    for (const cv::Mat& depth : firstFrames)
        feeder.feedDepth(depth);
    // 40 frames outlast the longest calibration used here, 30 frames, so the walker comes in after
    // it.
    for (int i = 0; i < 40; ++i)
        feeder.feed({STATUE});

    Outcome outcome;
    for (int i = 0; i < 50; ++i) {
        feeder.feed({STATUE, scene::walker({-1500, 2400}, 90, 30.f * i)});
        // Gives the walker 20 frames to come in and be picked up. The 30 that remain are the
        // number the tests expect.
        if (i < 20)
            continue;
        for (const halvane::User& user : feeder.users()) {
            // The second argument is the person's place in the list given to `feed`: 0 for the
            // statue, 1 for the walker. The statue's lower bar means that even a partly visible
            // one counts as found.
            outcome.framesWithStatue += feeder.overlap(user.id, 0) > 0.3;
            outcome.framesWithWalker += feeder.overlap(user.id, 1) > 0.7;
        }
    }
    return outcome;
}

std::string described(const BackgroundSettings& background)
{
    return "mode " + std::to_string(static_cast<int>(background.mode)) + " \"" +
           background.picturePath + "\" after " + std::to_string(background.calibrationFrames);
}

// Both ways to a static model are tried: learning it from the first frames and loading it from a
// picture. The blank frames come first to check that a start without any depth spoils neither.
TEST(Background, StaticModelsHideWhatWasThereFromTheStart)
{
    const scene::Scene scene;
    // Must outlive the loop, because `watch` has the picture read from it.
    const testing::TemporaryDirectory directory;
    cv::Mat picture; // Of another size than the frames, and with holes.
    // The statue is in the picture, so he is background from the start. Nearest-neighbour scaling
    // keeps true depths, where blending would invent some between him and the wall.
    cv::resize(scene.render(STATUE).depth, picture, {320, 240}, 0, 0, cv::INTER_NEAREST);
    picture(cv::Rect(0, 0, 40, 30)) = 0;
    const std::string path = directory.path() + "room.png";
    ASSERT_TRUE(cv::imwrite(path, picture));
    const cv::Mat blank = cv::Mat::zeros(480, 640, CV_16U);

    for (const auto& [background, firstFrames] :
         std::vector<std::pair<BackgroundSettings, std::vector<cv::Mat>>>{
             {{Mode::StaticFirstFrame, "", 10}, {}},
             {{Mode::StaticFirstFrame, "", 30}, {blank, blank}},
             {{Mode::StaticMemory, path, 30}, {}},
             {{Mode::StaticMemory, path, 0}, {blank}}}) {
        SCOPED_TRACE(described(background));
        const Outcome outcome = watch(background, firstFrames);
        EXPECT_EQ(outcome.framesWithStatue, 0);
        EXPECT_EQ(outcome.framesWithWalker, 30);
    }
}

// The last case is a static mode with no calibration frames, which has to act as if there were no
// static model: the statue is found as well.
TEST(Background, FindsEveryoneWithoutAStaticModel)
{
    for (const BackgroundSettings& background :
         {BackgroundSettings{Mode::Dynamic, "", 30}, BackgroundSettings{Mode::Dynamic, "", 0},
          BackgroundSettings{Mode::StaticFirstFrame, "", 0}}) {
        SCOPED_TRACE(described(background));
        const Outcome outcome = watch(background);
        EXPECT_EQ(outcome.framesWithStatue, 30);
        EXPECT_EQ(outcome.framesWithWalker, 30);
    }
}

TEST(Background, RefusesPicturesThatAreNoDepthMaps)
{
    const testing::TemporaryDirectory directory;
    const auto written = [&](const std::string& name, const cv::Mat& picture) {
        const std::string path = directory.path() + name;
        EXPECT_TRUE(cv::imwrite(path, picture));
        return path;
    };
    // Each is unusable in its own way: 8 bits deep, three channels, the right type but 99
    // throughout, damaged, and not there at all.
    const std::vector<std::string> paths{
        written("grey.png", cv::Mat(240, 320, CV_8U, cv::Scalar(200))),
        written("colour.png", cv::Mat(240, 320, CV_16UC3, cv::Scalar(3000, 3000, 3000))),
        written("near.png", cv::Mat(240, 320, CV_16U, cv::Scalar(99))),
        directory.write("damaged.png", "\x89PNG\r\n\x1a\n broken"),
        directory.path() + "missing.png"};

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string errors;
        Outcome outcome;
        {
            // Has to exist before the segmentator is built inside `watch`, and its text must be
            // read before the block ends.
            const testing::CapturedStream captured(std::cerr);
            outcome = watch({Mode::StaticMemory, path, 0});
            errors = captured.text();
        }
        // The message must name the picture, and the segmentator must still work without it, as
        // the walker's count shows.
        EXPECT_THAT(errors, ::testing::HasSubstr(path));
        EXPECT_EQ(outcome.framesWithWalker, 30);
    }
}

TEST(Background, StaticModelsLeaveTheFloorToItsDetector)
{
    // The floor belongs to the static background, yet it must still be found and kept. Each
    // round below starts a detection on a frame whose background is frozen and reads the result
    // of the one before; four detections that find nothing in a row would withdraw the floor.
    const scene::Scene scene;
    const testing::TemporaryDirectory directory;
    const std::string path = directory.path() + "room.png";
    // Rendered without people, so the picture holds the floor and the rest of the empty room.
    ASSERT_TRUE(cv::imwrite(path, scene.render().depth));

    for (const BackgroundSettings& background : {BackgroundSettings{Mode::StaticFirstFrame, "", 1},
                                                 BackgroundSettings{Mode::StaticMemory, path, 0}}) {
        SCOPED_TRACE(described(background));
        UserSegmentator segmentator(paramsOf(scene.camera()), background);
        Feeder feeder(segmentator, scene);
        ASSERT_TRUE(feeder.findFloor());
        // The first round reads the detection that `findFloor` left behind and the other four read
        // those of rounds 0 to 3, just enough failures to lose the floor.
        for (int round = 0; round < 5; ++round) {
            // Without the wait, the next frame would come too early to start a detection.
            waitOutFloorPeriod();
            feeder.feed({scene::walker({-1500, 2600}, 90, 30.f * round)});
            const FloorError error = floorError(segmentator, scene.camera());
            ASSERT_TRUE(error.found) << round;
            EXPECT_LT(std::abs(error.heightMm), 20) << round;
            EXPECT_LT(error.angleDegrees, 2) << round;
        }
    }
}

TEST(Background, AFrozenModelOfAnotherSizeIsLeftUnused)
{
    struct Change {
        cv::Size before, after;
        // The share of the walker that must remain visible, set for each direction of the change.
        double minOverlap;
    };
    for (const Change& change :
         {Change{{640, 480}, {320, 240}, 0.975}, Change{{320, 240}, {640, 480}, 0.75}}) {
        SCOPED_TRACE(::testing::Message() << change.before << " to " << change.after);
        const scene::Scene first(scene::Camera{change.before, 1000, 0});
        const scene::Scene second(scene::Camera{change.after, 1000, 0});
        // Both feeders drive this one segmentator, so the frame size changes under a running
        // instance that was set up for the first camera.
        UserSegmentator segmentator(paramsOf(first.camera()), {Mode::StaticFirstFrame, "", 10});
        Feeder beforeChange(segmentator, first);
        Feeder afterChange(segmentator, second);
        ASSERT_TRUE(beforeChange.findFloor());
        // Takes the overall frame number, so the walker goes on from frame 29 to 30 without a jump
        // when the size changes.
        const auto walker = [](int frame) {
            return scene::walker({-1500, 2600}, 90, 30.f * frame);
        };
        // 30 frames are well beyond the 10 of calibration, so the model is frozen at the old size
        // by the time of the change.
        for (int i = 0; i < 30; ++i)
            beforeChange.feed({walker(i)});
        ASSERT_EQ(beforeChange.users().size(), 1u);

        // Until the model has the new size, nothing is cut against it.
        for (int i = 30; i < 32; ++i) {
            afterChange.feed({walker(i)});
            // Stops the test here if nobody is found, as the next line reads the first user.
            ASSERT_EQ(afterChange.users().size(), 1u);
            EXPECT_GT(afterChange.overlap(afterChange.users()[0].id, 0), change.minOverlap) << i;
        }
    }
}

} // namespace
} // namespace qel::segmentation_experimental
