#include "RenderedRoom.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <vector>

namespace qel::segmentation_experimental {
namespace {

struct Case {
    cv::Size size;
    double minOverlap = 0.85;
    bool tofHacks = false;
    /// At these input sizes the near arm of someone walking across may cut the body into two
    /// segments in the frame in which they are found; whether it does depends on the noise (at
    /// 320 x 240 it did for 25 of 40 noise sequences). The hips and legs then move on as a second
    /// user, which the splitters keep apart; together the two still cover the person.
    bool legsApart = false;
    int depthType = CV_16U;
    /// Frames from the one in which the walker is wholly in view to the one in which they are
    /// found. The smallest input leaves a person few pixels, and 40 noise sequences took up to 23.
    int framesToFind = 15;
};

std::ostream& operator<<(std::ostream& out, const Case& setup)
{
    return out << setup.size << (setup.tofHacks ? " for a time-of-flight camera" : "")
               << (setup.depthType == CV_16U ? "" : " in floating point");
}

struct Walk {
    int firstFrameInView = -1;
    int firstFrameFound = -1;
    std::set<int> ids;
    size_t mostUsers = 0;
    std::vector<double> overlaps;       ///< Of the first user, from the frame it was found on.
    std::vector<double> unitedOverlaps; ///< Of all users together.
    std::vector<double> centreErrorsMm;
    int framesWithUnlabelledUsers = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

Walk followWalker(Feeder& feeder, cv::Size size)
{
    Walk walk;
    for (int i = 0; i < 70; ++i) {
        const scene::Frame& frame = feeder.feed({scene::walker({-1500, 2600}, 90, 30.f * i)});
        const scene::PersonView& person = frame.people[0];
        if (walk.firstFrameInView < 0 && whollyInView(person, size))
            walk.firstFrameInView = i;
        for (const auto& [id, pixels] : feeder.pixelsByUser())
            walk.framesWithUnlabelledUsers += pixels == 0;
        if (feeder.users().empty())
            continue;
        if (walk.firstFrameFound < 0)
            walk.firstFrameFound = i;
        const halvane::User& user = feeder.users()[0];
        walk.ids.insert(user.id);
        walk.mostUsers = std::max(walk.mostUsers, feeder.users().size());
        walk.overlaps.push_back(feeder.overlap(user.id, 0));
        walk.unitedOverlaps.push_back(feeder.overlap(-1, 0));
        walk.centreErrorsMm.push_back(
            cv::norm(cv::Point3f(user.X, user.Y, user.Z) - person.centreOfMass));
    }
    return walk;
}

TEST(Pipeline, FindsTheFloorAndFollowsAWalkerAtEveryInputSize)
{
    const std::vector<Case> cases{{{640, 480}},
                                  {{320, 240}, 0.85, false, true},
                                  {{160, 120}, 0.85, false, true},
                                  {{512, 424}},
                                  {{224, 171}, 0.85, false, true},
                                  {{1280, 720}, 0.85, false, true},
                                  {{377, 283}, 0.7},
                                  {{80, 60}, 0.7, false, false, CV_16U, 25},
                                  {{640, 480}, 0.85, true},
                                  {{640, 480}, 0.85, false, false, CV_32F}};
    for (const Case& setup : cases) {
        SCOPED_TRACE(setup);
        const scene::Scene scene(scene::Camera{setup.size, 1000, 0});
        UserSegmentator segmentator(paramsOf(scene.camera(), setup.tofHacks), {});
        Feeder feeder(segmentator, scene, setup.depthType);

        ASSERT_TRUE(feeder.findFloor());
        int framesWithUsers = 0;
        for (int i = 0; i < 100; ++i) {
            feeder.feed({});
            framesWithUsers += !feeder.users().empty();
        }
        EXPECT_EQ(framesWithUsers, 0);
        const FloorError floor = floorError(segmentator, scene.camera());
        EXPECT_NEAR(floor.heightMm, 0, 40);
        EXPECT_LT(floor.angleDegrees, 2);

        const Walk walk = followWalker(feeder, setup.size);
        ASSERT_GE(walk.firstFrameFound, 0);
        EXPECT_LE(walk.firstFrameFound, walk.firstFrameInView + setup.framesToFind);
        EXPECT_EQ(walk.ids.size(), 1u);
        EXPECT_GE(median(walk.unitedOverlaps), setup.minOverlap);
        EXPECT_LE(walk.mostUsers, setup.legsApart ? 2u : 1u);
        if (!setup.legsApart) {
            EXPECT_GE(median(walk.overlaps), setup.minOverlap);
            EXPECT_LT(median(walk.centreErrorsMm), 100);
        }
        EXPECT_EQ(walk.framesWithUnlabelledUsers, 0);
    }
}

bool isFinite(const halvane::User& user)
{
    return std::isfinite(user.u) && std::isfinite(user.v) && std::isfinite(user.depth) &&
           std::isfinite(user.X) && std::isfinite(user.Y) && std::isfinite(user.Z) &&
           std::isfinite(user.top) && std::isfinite(user.bottom) && std::isfinite(user.left) &&
           std::isfinite(user.right) && std::isfinite(user.missingFraction);
}

TEST(Pipeline, SurvivesTinyBlankSaturatedAndStridedFrames)
{
    const scene::Scene scene;
    const cv::Mat person = scene.render(scene::Person{}).depth;
    const std::vector<cv::Mat> frames{cv::Mat1w(1, 1, 1500),
                                      cv::Mat1w(3, 3, 2000),
                                      cv::Mat1w(480, 640, uint16_t(0)),
                                      cv::Mat1w(480, 640, uint16_t(65535)),
                                      person(cv::Rect(10, 20, 400, 300)),
                                      cv::Mat1w(7, 1000, 3000),
                                      cv::Mat1f(person),
                                      person.t()}; // Turned, with as many pixels as before.
    for (const bool tofHacks : {false, true}) {
        UserSegmentator segmentator(paramsOf(scene.camera(), tofHacks), {});
        for (int repeat = 0; repeat < 3; ++repeat) {
            for (const cv::Mat& depth : frames) {
                SCOPED_TRACE(depth.size());
                cv::Mat labels(2, 2, CV_8UC3); // Of the wrong size and type.
                segmentator.process(depth, labels);
                EXPECT_EQ(labels.size(), depth.size());
                EXPECT_EQ(labels.type(), CV_16UC1);

                std::vector<halvane::User> users;
                segmentator.getUsers(users);
                for (const halvane::User& user : users)
                    EXPECT_TRUE(isFinite(user)) << user.id;
                cv::Vec3f point, normal;
                segmentator.getFloor(point.val, normal.val);
                EXPECT_TRUE(cv::checkRange(point) && cv::checkRange(normal));
            }
        }
    }
}

// The frame may be the depth node's own buffer, which the application also reads. A frame that
// already has the working size is where the cuts would come closest to it.
TEST(Pipeline, NeverWritesIntoTheFramesItIsGiven)
{
    for (const cv::Size size : {cv::Size(128, 96), cv::Size(224, 171), cv::Size(640, 480)}) {
        SCOPED_TRACE(size);
        const scene::Scene scene(scene::Camera{size, 1000, 0});
        // Learnt from the first frame, the room is cut from the third on.
        UserSegmentator segmentator(paramsOf(scene.camera()),
                                    {BackgroundSettings::Mode::StaticFirstFrame, "", 1});
        cv::Mat labels;
        for (int i = 0; i < 6; ++i) {
            const cv::Mat depth =
                scene::withNoise(scene.render(scene::walker({-1500, 2600}, 90, 30.f * i)).depth, i);
            const cv::Mat given = depth.clone();
            segmentator.process(depth, labels);
            ASSERT_EQ(cv::countNonZero(depth != given), 0) << "frame " << i;
        }
    }
}

TEST(Pipeline, LeavesAnEmptyFrameAlone)
{
    const scene::Scene scene;
    UserSegmentator segmentator(paramsOf(scene.camera()), {});
    cv::Mat labels(480, 640, CV_16U, cv::Scalar(7));
    EXPECT_EQ(segmentator.process(cv::Mat(), labels), 0);
    EXPECT_EQ(cv::countNonZero(labels != 7), 0);
}

} // namespace
} // namespace qel::segmentation_experimental
