#include "support/Runtime.h"

#include "testing/Files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace qel::runtime {
namespace {

using scene::Camera;
using scene::Scene;

double intersectionOverUnion(const cv::Mat& a, const cv::Mat& b)
{
    const double intersection = cv::countNonZero(a & b);
    const double united = cv::countNonZero(a | b);
    return united > 0 ? intersection / united : 1;
}

/// The label that covers most of `mask`, or 0.
XnLabel dominantLabel(const cv::Mat& labels, const cv::Mat& mask)
{
    std::map<XnLabel, int> counts;
    for (int row = 0; row < labels.rows; ++row) {
        for (int col = 0; col < labels.cols; ++col) {
            if (mask.at<uint8_t>(row, col) && labels.at<XnLabel>(row, col))
                ++counts[labels.at<XnLabel>(row, col)];
        }
    }
    XnLabel best = 0;
    for (const auto& [label, count] : counts) {
        if (best == 0 || count > counts[best])
            best = label;
    }
    return best;
}

bool touchesBorder(const cv::Rect& box, cv::Size size)
{
    return box.x <= 0 || box.y <= 0 || box.br().x >= size.width || box.br().y >= size.height;
}

cv::Mat labelsOf(xn::SceneAnalyzer& analyzer, cv::Size size)
{
    return cv::Mat(size, CV_16U, const_cast<XnLabel*>(analyzer.GetLabelMap())).clone();
}

TEST(SceneAnalyzer, FollowsOneWalkerWithOneIdAndFindsTheFloor)
{
    constexpr int EMPTY_FRAMES = 10;
    constexpr int WALKING_FRAMES = 100;
    constexpr float STEP_MM = 30;
    constexpr int SETTLING_FRAMES = 10; // Of full view, before the shape must match.

    for (const cv::Size size : {cv::Size(640, 480), cv::Size(320, 240)}) {
        SCOPED_TRACE(size);
        const Camera camera{size, 1200, 8};
        const Scene scene(camera);
        const SampleVariant classic("Segmentation", "StereoSegmentation");
        const Registration registration(classic.path());
        MockSensor sensor(camera);
        xn::SceneAnalyzer analyzer;
        ASSERT_EQ(analyzer.Create(sensor.context()), XN_STATUS_OK);
        ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);
        EXPECT_EQ(analyzer.GetDataSize(), size.area() * sizeof(XnLabel));

        for (int i = 0; i < EMPTY_FRAMES; ++i) {
            sensor.play(scene::withNoise(scene.render().depth, i), analyzer);
            ASSERT_EQ(cv::countNonZero(labelsOf(analyzer, size)), 0) << "frame " << i;
        }

        XnLabel walkerId = 0;
        int fullViewFrames = 0;
        double worstOverlap = 1;
        double overlapSum = 0;
        int overlapCount = 0;
        for (int i = 0; i < WALKING_FRAMES; ++i) {
            const scene::Frame truth =
                scene.render(scene::walker({-1700, 2800}, 90, STEP_MM * static_cast<float>(i)));
            sensor.play(scene::withNoise(truth.depth, EMPTY_FRAMES + i), analyzer);
            const scene::PersonView& walker = truth.people.front();
            if (walker.box.empty() || touchesBorder(walker.box, size)) {
                fullViewFrames = 0;
                continue;
            }
            if (++fullViewFrames <= SETTLING_FRAMES)
                continue;

            const cv::Mat labels = labelsOf(analyzer, size);
            const XnLabel id = dominantLabel(labels, walker.mask);
            ASSERT_NE(id, 0) << "frame " << i;
            if (walkerId == 0)
                walkerId = id;
            EXPECT_EQ(id, walkerId) << "frame " << i;
            const double overlap = intersectionOverUnion(labels == id, walker.mask);
            worstOverlap = std::min(worstOverlap, overlap);
            overlapSum += overlap;
            ++overlapCount;
        }
        EXPECT_NE(walkerId, 0);
        ASSERT_GT(overlapCount, 30);
        // The feet, where they meet the floor, are the part that is lost.
        EXPECT_GE(overlapSum / overlapCount, 0.9);
        EXPECT_GE(worstOverlap, 0.85);

        XnPlane3D floor{};
        ASSERT_EQ(analyzer.GetFloor(floor), XN_STATUS_OK);
        const cv::Point3f normal(floor.vNormal.X, floor.vNormal.Y, floor.vNormal.Z);
        const cv::Point3f point(floor.ptPoint.X, floor.ptPoint.Y, floor.ptPoint.Z);
        const cv::Point3f truthNormal = camera.floorNormal();
        ASSERT_GT(cv::norm(normal), 0.5);
        const double angle = std::acos(std::min(1.0, normal.dot(truthNormal) / cv::norm(normal)));
        EXPECT_LT(angle * 180 / CV_PI, 1);
        EXPECT_NEAR(-normal.dot(point) / cv::norm(normal), camera.heightMm, 30);
    }
}

TEST(SceneAnalyzer, FollowsTheDepthNodesModeAndKeepsItsMapWhenANewModeFails)
{
    const Registration registration(testing::sampleDirectory());
    MockSensor sensor(Camera{{320, 240}, 1200, 8});
    xn::SceneAnalyzer analyzer;
    ASSERT_EQ(analyzer.Create(sensor.context()), XN_STATUS_OK);
    ASSERT_EQ(sensor.context().StartGeneratingAll(), XN_STATUS_OK);
    sensor.play(cv::Mat::zeros(240, 320, CV_16U), analyzer);

    // The application sets the mode on the depth node itself.
    const XnMapOutputMode smaller{160, 120, 30};
    ASSERT_EQ(sensor.depth().SetMapOutputMode(smaller), XN_STATUS_OK);
    sensor.play(cv::Mat::zeros(120, 160, CV_16U), analyzer);
    const XnUInt32 smallerSize = 160 * 120 * sizeof(XnLabel);
    EXPECT_EQ(analyzer.GetDataSize(), smallerSize);

    // No tracking can start on an empty frame: the node says so and keeps what it has.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(analyzer.SetMapOutputMode({0, 0, 30}), XN_STATUS_ERROR);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(analyzer.GetDataSize(), smallerSize);
    ASSERT_NE(analyzer.GetLabelMap(), nullptr);
    EXPECT_EQ(cv::countNonZero(labelsOf(analyzer, {160, 120})), 0);
    XnPlane3D floor{};
    EXPECT_EQ(analyzer.GetFloor(floor), XN_STATUS_OK);
}

TEST(SceneAnalyzer, SegmentsACroppedFrameWhereItLiesInTheWholeFrame)
{
    const Camera camera{{320, 240}, 1200, 8};
    const Scene scene(camera);
    const cv::Rect crop(96, 24, 160, 200);
    // A segmentation that depends on nothing but the frames, so that both runs must agree.
    const SampleVariant classic("Segmentation", "StereoSegmentation");
    const Registration registration(classic.path());

    // One sensor delivers only the crop; the other the whole frame, empty outside the crop.
    MockSensor cropped(camera);
    MockSensor whole(camera);
    xn::SceneAnalyzer croppedAnalyzer;
    xn::SceneAnalyzer wholeAnalyzer;
    ASSERT_EQ(croppedAnalyzer.Create(cropped.context()), XN_STATUS_OK);
    ASSERT_EQ(wholeAnalyzer.Create(whole.context()), XN_STATUS_OK);
    XnCropping cropping{TRUE, static_cast<XnUInt16>(crop.x), static_cast<XnUInt16>(crop.y),
                        static_cast<XnUInt16>(crop.width), static_cast<XnUInt16>(crop.height)};
    ASSERT_EQ(cropped.depth().GetCroppingCap().SetCropping(cropping), XN_STATUS_OK);
    ASSERT_EQ(cropped.context().StartGeneratingAll(), XN_STATUS_OK);
    ASSERT_EQ(whole.context().StartGeneratingAll(), XN_STATUS_OK);

    int labelledFrames = 0;
    for (int i = 0; i < 40; ++i) {
        const cv::Mat depth =
            i < 10 ? scene.render().depth
                   : scene.render(scene::walker({-600, 2800}, 90, 30.0f * (i - 10))).depth;
        cv::Mat inCrop = cv::Mat::zeros(depth.size(), CV_16U);
        depth(crop).copyTo(inCrop(crop));
        cropped.play(depth(crop), croppedAnalyzer);
        whole.play(inCrop, wholeAnalyzer);

        ASSERT_EQ(croppedAnalyzer.GetDataSize(), camera.size.area() * sizeof(XnLabel));
        const cv::Mat labels = labelsOf(croppedAnalyzer, camera.size);
        ASSERT_EQ(cv::countNonZero(labels != labelsOf(wholeAnalyzer, camera.size)), 0)
            << "frame " << i;
        labelledFrames += cv::countNonZero(labels) > 0;
    }
    EXPECT_GT(labelledFrames, 10);
}

} // namespace
} // namespace qel::runtime
