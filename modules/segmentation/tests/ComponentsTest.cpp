/*
 * Checks the labelling of depth images into components against a slow but simple flood fill and
 * against small images whose answer can be counted by hand. Most tests go through label, which
 * supplies an empty previous frame, and then compare the index image with the records. Record 0
 * stands for no component, so the expected number of records is one more than the number of
 * components. The last two tests call the labelling directly, to give it a previous frame or a
 * motion image.
 */
#include "components/Components.h"
#include "BlockyImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <deque>
#include <map>
#include <set>

namespace qel::segmentation {
namespace {

using testing::blockyImage;
using utils::math::PointCloud;

/// A plain breadth-first flood fill of the depth-connected regions inside the outermost pixels:
/// each pixel's region, from 1, and 0 where the depth is not positive.
cv::Mat_<int> floodRegions(const cv::Mat_<short>& depth)
{
    cv::Mat_<int> regions(depth.size(), 0);
    int count = 0;
    const cv::Rect inside(1, 1, depth.cols - 2, depth.rows - 2);
    for (int row = 1; row < depth.rows - 1; ++row) {
        for (int column = 1; column < depth.cols - 1; ++column) {
            if (depth(row, column) <= 0 || regions(row, column) != 0)
                continue;
            // Regions are numbered by their first pixel in row order, and a pixel is marked before
            // it is queued, so that none is queued twice.
            regions(row, column) = ++count;
            std::deque<cv::Point> pending{{column, row}};
            while (!pending.empty()) {
                const cv::Point pixel = pending.front();
                pending.pop_front();
                for (const cv::Point step : {cv::Point(1, 0), {-1, 0}, {0, 1}, {0, -1}}) {
                    const cv::Point next = pixel + step;
                    // The step is measured between neighbours, not from the region's first pixel,
                    // so a region may drift: 1000, 1099 and 1198 in a row are one region.
                    if (inside.contains(next) && depth(next) > 0 && regions(next) == 0 &&
                        std::abs(depth(next) - depth(pixel)) <= 99) {
                        regions(next) = count;
                        pending.push_back(next);
                    }
                }
            }
        }
    }
    return regions;
}

struct Labelled {
    cv::Mat_<short> foreground;
    Components components{100};
};

// Without a background match, an image of zeros stands in, which adds no components. The previous
// frame is all zeros too, so no old label can win a vote.
Labelled label(const cv::Mat_<short>& foreground, const cv::Mat_<short>& backgroundMatch = {})
{
    // Built once for all calls, and larger than the 10 by 6 image of one test, which checks only
    // counts and indices.
    static const PointCloud cloud(64, 48, 575.816f);
    // Copies of a cv::Mat share their pixels; the clones keep the caller's images apart from those
    // handed to the labelling.
    Labelled labelled{foreground.clone()};
    cv::Mat_<short> match =
        backgroundMatch.empty() ? cv::Mat_<short>(foreground.size(), 0) : backgroundMatch.clone();
    const PreviousFrame previous{cv::Mat_<short>(foreground.size(), 0),
                                 cv::Mat_<uint16_t>(foreground.size(), 0)};
    labelComponents(labelled.foreground, match, previous, cloud, labelled.components);
    return labelled;
}

// Tests one direction only: a component may not reach into two regions, but a ragged region may be
// split into several components.
TEST(Components, LieWithinTheRegionsOfAPlainFloodFill)
{
    // One generator runs on through all the trials, so the images differ from each other yet are
    // the same in every run.
    cv::RNG rng(5);
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        const cv::Mat_<short> image = blockyImage(rng, {64, 48}, 40, 12);
        const Labelled labelled = label(image);
        const cv::Mat_<int> regions = floodRegions(labelled.foreground);

        std::map<int, std::set<int>> regionsOfComponent;
        int positiveInside = 0;
        for (int row = 1; row < image.rows - 1; ++row) {
            for (int column = 1; column < image.cols - 1; ++column) {
                const int component = labelled.components.index(row, column);
                // Holds both ways: no pixel with depth is left out, and none without depth is
                // labelled.
                ASSERT_EQ(component != 0, image(row, column) > 0);
                positiveInside += image(row, column) > 0;
                regionsOfComponent[component].insert(regions(row, column));
            }
        }
        int counted = 0;
        for (const ComponentInfo& component : labelled.components) {
            // Exactly one also rules out a record whose index appears on no pixel, for which the
            // lookup yields an empty set.
            EXPECT_EQ(regionsOfComponent[component.index].size(), 1u) << component.index;
            counted += component.pixelCount;
        }
        // Together the records must account for each pixel once; a pixel counted twice or lost in
        // a merge would change the sum.
        EXPECT_EQ(counted, positiveInside);
        EXPECT_EQ(cv::countNonZero(labelled.components.index.row(0)), 0);
        EXPECT_EQ(cv::countNonZero(labelled.components.index.col(image.cols - 1)), 0);
    }
}

TEST(Components, AreExactlyTheRegionsOfSmoothSeparateShapes)
{
    cv::Mat_<short> image(48, 64, short{0});
    cv::circle(image, {16, 20}, 10, 1500, cv::FILLED);
    cv::circle(image, {44, 24}, 12, 2500, cv::FILLED);
    cv::rectangle(image, cv::Rect(10, 36, 40, 6), 1200, cv::FILLED);
    cv::rectangle(image, cv::Rect(20, 36, 10, 6), 1299, cv::FILLED); // Joins at 99 mm.
    cv::rectangle(image, cv::Rect(30, 36, 10, 6), 1399, cv::FILLED); // Parts at 100 mm, twice.

    const Labelled labelled = label(image);
    const cv::Mat_<int> regions = floodRegions(labelled.foreground);
    double largestRegion = 0;
    cv::minMaxLoc(regions, nullptr, &largestRegion);
    // Two circles and three parts of the bar: columns 10 to 29 (1200 and 1299), 30 to 39 (1399),
    // and 40 to 49 (1200 again).
    ASSERT_EQ(largestRegion, 5);
    ASSERT_EQ(labelled.components.records.size(), 6u);
    // Comparing by index works only while both sides number by first pixel in row order: the
    // circles start in rows 10 and 12, the bar in row 36.
    for (const ComponentInfo& component : labelled.components)
        EXPECT_EQ(component.pixelCount, cv::countNonZero(regions == component.index));
}

// A run ends where the depth steps, and the pixel after it is not tried again from the row above:
// one that hangs on to that row alone becomes a component of its own.
TEST(Components, LeaveApartAPixelHeldOnlyFromAboveAtTheEndOfARun)
{
    cv::Mat_<short> image(6, 10, short{0});
    image(cv::Rect(2, 2, 5, 1)) = 1000;
    image(cv::Rect(2, 3, 3, 1)) = 1099; // Joins the row above at 99 mm.
    image(3, 5) = 950;                  // Joins the row above, and parts from its left at 149 mm.

    const Labelled labelled = label(image);
    double largestRegion = 0;
    cv::minMaxLoc(floodRegions(labelled.foreground), nullptr, &largestRegion);
    // The flood fill joins all nine pixels through the upper row, whereas the labelling below
    // splits them into eight and one.
    ASSERT_EQ(largestRegion, 1);
    ASSERT_EQ(labelled.components.records.size(), 3u);
    EXPECT_EQ(labelled.components.records[1].pixelCount, 5 + 3);
    EXPECT_EQ(labelled.components.records[2].pixelCount, 1);
    EXPECT_EQ(labelled.components.index(3, 5), labelled.components.records[2].index);
}

TEST(Components, KeepTheirImagesApartAndRememberTheirLabels)
{
    cv::Mat_<short> foreground(20, 20, short{0}), match(20, 20, short{0});
    // Columns 2 to 9 here and 10 to 17 in the match touch at equal depth, so only their being
    // separate images keeps them apart.
    foreground(cv::Rect(2, 2, 8, 16)) = 2000;
    match(cv::Rect(10, 2, 8, 16)) = 2000; // Beside the foreground and just as deep.

    static const PointCloud cloud(20, 20, 575.816f);
    cv::Mat_<uint16_t> labels(20, 20, uint16_t{0});
    labels(cv::Rect(2, 2, 8, 16)) = 3;
    // A minority of 10 pixels against 110 for label 3, once the moved top row is left out.
    labels(cv::Rect(4, 4, 1, 10)) = 4;
    // The two shapes do not overlap, so the sum holds each one's own depth.
    cv::Mat_<short> previousDepth = foreground + match;
    previousDepth(cv::Rect(2, 2, 8, 1)) = 2100; // These pixels moved, and do not vote.
    labels(cv::Rect(2, 2, 8, 1)) = 5;

    Components components(10);
    labelComponents(foreground, match, {previousDepth, labels}, cloud, components);
    ASSERT_EQ(components.records.size(), 3u);
    const ComponentInfo& front = components.records[1];
    const ComponentInfo& back = components.records[2];
    EXPECT_FALSE(front.isBackground);
    EXPECT_TRUE(back.isBackground);
    EXPECT_TRUE(components.records[0].isBackground);
    EXPECT_EQ(front.pixelCount, 8 * 16);
    EXPECT_EQ(front.previousLabel.winner, 3);
    EXPECT_GT(front.previousLabel.lead, 0);
    EXPECT_EQ(components.componentOfLabel[3].winner, 1);
    // Only the moved row carries label 5, so that label got no votes at all.
    EXPECT_EQ(components.componentOfLabel[5].lead, 0);
    EXPECT_EQ(back.previousLabel.lead, 0);
}

TEST(MotionComponents, NeverSpreadIntoPixelsWithoutDepth)
{
    cv::Mat_<short> motion(12, 12, short{0});
    // The step from 50 to an empty neighbour's 0 would pass the depth test, so emptiness must be
    // tested separately.
    motion(5, 5) = 50;                  // Within 99 mm of nothing at all.
    motion(cv::Rect(0, 8, 12, 3)) = 60; // Reaches the border.
    const cv::Mat_<short> background(12, 12, short{1000});
    static const PointCloud cloud(12, 12, 575.816f);

    Components components(10);
    labelMotionComponents(
        motion, background,
        {cv::Mat_<short>(12, 12, short{0}), cv::Mat_<uint16_t>(12, 12, uint16_t{0})}, cloud,
        components);
    ASSERT_EQ(components.records.size(), 3u);
    EXPECT_EQ(components.records[1].pixelCount, 1);
    // Columns 0 and 11 are outermost pixels and drop out, leaving 10 of the 12 columns.
    EXPECT_EQ(components.records[2].pixelCount, 10 * 3);
    EXPECT_EQ(components.records[2].backgroundPixelCount, 10 * 3);
    EXPECT_EQ(cv::countNonZero(components.index != 0), 1 + 10 * 3);
}

} // namespace
} // namespace qel::segmentation
