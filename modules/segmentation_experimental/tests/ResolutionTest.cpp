#include "resolution/DepthFilter.h"
#include "resolution/NearRange.h"
#include "resolution/Upsampling.h"
#include "resolution/WorkingSize.h"

#include <gmock/gmock.h>

namespace qel::segmentation_experimental {
namespace {

TEST(Upsampling, FillsTheWholeFrameButTheLastCellsMargin)
{
    for (const cv::Size input : {cv::Size(640, 480), cv::Size(377, 283), cv::Size(80, 60),
                                 cv::Size(1280, 720), cv::Size(224, 171), cv::Size(3, 3)}) {
        SCOPED_TRACE(input);
        const cv::Size working = workingSize(input);
        const cv::Mat1w low(working, uint16_t(4));
        const cv::Mat1w depth(input, uint16_t(2500));
        cv::Mat1w out(input, uint16_t(0));
        upsampleLabels(low, depth, out);

        // The last cell row and column begin here; no cell pair lies beyond.
        const int rows = (working.height - 1) * input.height / working.height;
        const int cols = (working.width - 1) * input.width / working.width;
        EXPECT_EQ(cv::countNonZero(out(cv::Rect(0, 0, cols, rows)) != 4), 0);
        EXPECT_EQ(cv::countNonZero(out), rows * cols);
    }
}

TEST(Upsampling, FollowsTheFullSizeDepth)
{
    // Two users side by side on one surface, and a far wall on the right.
    cv::Mat1w low(96, 128, uint16_t(0));
    low.colRange(10, 20) = 1;
    low.colRange(20, 30) = 2;
    cv::Mat1w depth(480, 640, uint16_t(2000));
    depth.colRange(150, 640) = 3000;
    // Between the cells' corners, which lie on every fifth pixel: exactly 100 mm behind is no
    // surface of theirs any more.
    depth(cv::Rect(61, 101, 4, 4)) = 2100;
    depth(cv::Rect(81, 101, 4, 4)) = 2099;

    cv::Mat1w out(depth.size(), uint16_t(0));
    upsampleLabels(low, depth, out);
    EXPECT_EQ(cv::countNonZero(out.colRange(150, 640)), 0);
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(61, 101, 4, 4))), 0);
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(81, 101, 4, 4)) != 1), 0);
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(100, 0, 45, 475)) != 2), 0);

    // The fractional variant tests inclusively, against the cells' own depths.
    cv::Mat1w lowDepth(120, 160, uint16_t(2000));
    cv::Mat1w fractionalLow(120, 160, uint16_t(0));
    fractionalLow.colRange(10, 20) = 1;
    fractionalLow(cv::Rect(40, 40, 2, 2)) = 3; // A block of one label takes every measured depth.
    cv::Mat1w fullDepth(240, 320, uint16_t(2100));
    fullDepth(cv::Rect(80, 80, 1, 1)) = 0;
    cv::Mat1w fractional(fullDepth.size(), uint16_t(0));
    upsampleLabelsFractional(lowDepth, fractionalLow, fullDepth, fractional);
    EXPECT_EQ(cv::countNonZero(fractional(cv::Rect(20, 0, 18, 238)) != 1), 0);
    EXPECT_EQ(fractional(80, 80), 0);
    EXPECT_EQ(fractional(81, 81), 3);
}

TEST(Upsampling, NeedsTwoRowsOfCells)
{
    const cv::Mat1w low(1, 128, uint16_t(1));
    const cv::Mat1w depth(10, 640, uint16_t(2000));
    cv::Mat1w out(depth.size(), uint16_t(0));
    upsampleLabels(low, depth, out);
    upsampleLabelsFractional(low, low, depth, out);
    EXPECT_EQ(cv::countNonZero(out), 0);
}

TEST(NearRange, JudgesByTheShareOfNearSamples)
{
    struct Case {
        int tooCloseSamples; ///< Of 100 valid ones.
        int nearSamples;
        int farSamples;
        Range expected;
    };
    for (const Case& test : {Case{11, 0, 89, Range::TooClose}, Case{10, 0, 90, Range::Normal},
                             Case{0, 16, 84, Range::Near}, Case{5, 10, 85, Range::Normal},
                             Case{0, 0, 0, Range::Near}}) {
        SCOPED_TRACE(testing::Message() << test.tooCloseSamples << " " << test.nearSamples);
        // 100 columns of samples, every 10th pixel of one row.
        cv::Mat1w depth(1, 1000, uint16_t(0));
        int col = 0;
        for (const auto& [count, reading] : {std::pair{test.tooCloseSamples, 549},
                                             {test.nearSamples, 1099},
                                             {test.farSamples, 11000}}) {
            for (int i = 0; i < count; ++i, col += 10)
                depth(0, col) = static_cast<uint16_t>(reading);
        }
        EXPECT_EQ(checkNearRange(depth), test.expected);
    }

    // 160 x 120 has 192 samples, and needs 9 valid ones.
    cv::Mat1w sparse(120, 160, uint16_t(0));
    for (int i = 0; i < 8; ++i)
        sparse(0, 10 * i) = 3000;
    EXPECT_EQ(checkNearRange(sparse), Range::Near);
    sparse(10, 0) = 3000;
    EXPECT_EQ(checkNearRange(sparse), Range::Normal);
}

TEST(DepthFilter, SnapsPixelsOnSteepRampsOnly)
{
    const cv::Mat1w in = (cv::Mat1w(3, 5) << 1000, 1000, 1000, 1000, 1000, //
                          1000, 1101, 1250, 1350, 1000,                    //
                          1000, 1000, 1000, 1000, 1000);
    cv::Mat1w out;
    DepthFilter::filterTof(in, out);
    // 1101 climbs 101 and 149 and takes its left side's depth; 1250 climbs 149 and then only 100.
    const cv::Mat1w expected = (cv::Mat1w(3, 5) << 1000, 1000, 1000, 1000, 1000, //
                                1000, 1000, 1250, 1350, 1000,                    //
                                1000, 1000, 1000, 1000, 1000);
    EXPECT_EQ(cv::countNonZero(out != expected), 0);

    const cv::Mat1w ramp = (cv::Mat1w(3, 3) << 0, 1000, 0, 1000, 1200, 1500, 0, 1000, 0);
    DepthFilter::filterTof(ramp, out);
    EXPECT_EQ(out(1, 1), 1000); // 200 above the left, 300 below the right: the left is nearer.
}

} // namespace
} // namespace qel::segmentation_experimental
