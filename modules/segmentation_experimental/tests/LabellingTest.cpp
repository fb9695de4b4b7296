/*
 * Checks how a depth map is turned into levels, segments and superpixels. The tests fill in a
 * SegmentsInfo, run the preprocessor or the whole stage on it, and read the results from the same
 * object. Segments are compared with those of a simple flood fill on random images, levels with
 * fixed numbers, and superpixels with the segment labels beneath them.
 */
#include "RenderedRoom.h"

#include "preprocessing/FastDepthMapPreprocessor.h"
#include "preprocessing/PreprocessingStage.h"
#include "resolution/WorkingSize.h"

#include <gmock/gmock.h>

#include <opencv2/imgproc.hpp>

#include <deque>

namespace qel::segmentation_experimental {
namespace {

/// Depth patches at random distances, with noise and holes: regions of every size and shape.
cv::Mat1w randomDepth(cv::RNG& rng, cv::Size size)
{
    cv::Mat1w depth(size, uint16_t(0));
    for (int patch = 0; patch < 25; ++patch) {
        // The upper bound is exclusive, so the corner lies inside the image.
        const cv::Point corner(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const cv::Size extent(rng.uniform(1, size.width / 2), rng.uniform(1, size.height / 2));
        // Clipped to the image, as OpenCV refuses a region that reaches beyond it.
        const cv::Rect box = cv::Rect(corner, extent) & cv::Rect({}, size);
        // The temporary header shares its pixels with `depth`, so this paints into the image, over
        // earlier patches.
        cv::Mat1w(depth(box)).setTo(rng.uniform(500, 6000));
    }
    cv::Mat1w noise(size);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 60);
    depth += noise;
    // Noise reaches 59 at most, so the empty area returns to 0. A patch at 530 ends up between 530
    // and 589 and is kept only in part, which gives ragged regions.
    depth.setTo(0, depth < 560);
    for (int hole = 0; hole < size.area() / 10; ++hole)
        depth(rng.uniform(0, size.height), rng.uniform(0, size.width)) = 0;
    return depth;
}

/// The regions of the same connectivity, found the plain way: one breadth-first fill per region.
cv::Mat1w floodFilled(const SegmentsInfo& info, int minSize)
{
    // Uses the preprocessor's own rule for what is connected, so the comparison tests how regions
    // are gathered, not the rule. `info` must already have its level map.
    const DepthContinuity connected{info.levelMap, info.workingDepth};
    const cv::Rect image({}, info.levelMap.size());
    cv::Mat1i region(image.size(), 0);
    // Starts with an empty region 0, so that a region's number is its index and 0 can mean "not
    // visited".
    std::vector<std::vector<cv::Point>> regions{{}};
    for (int row = 0; row < image.height; ++row) {
        for (int col = 0; col < image.width; ++col) {
            if (info.levelMap(row, col) == 0 || region(row, col) != 0)
                continue;
            std::vector<cv::Point>& pixels = regions.emplace_back(1, cv::Point(col, row));
            region(row, col) = static_cast<int>(regions.size()) - 1;
            // The list of pixels is also the queue. It grows inside the loop, hence the index
            // instead of iterators.
            for (size_t next = 0; next < pixels.size(); ++next) {
                for (const cv::Point step : {cv::Point(1, 0), {-1, 0}, {0, 1}, {0, -1}}) {
                    const cv::Point neighbour = pixels[next] + step;
                    // The bounds check must come first, as the lookups after it do not check the
                    // position.
                    if (image.contains(neighbour) && info.levelMap(neighbour) != 0 &&
                        region(neighbour) == 0 && connected(neighbour, pixels[next])) {
                        // Marked when queued, not when its turn comes, or a pixel could be added
                        // by several neighbours.
                        region(neighbour) = region(pixels[next]);
                        pixels.push_back(neighbour);
                    }
                }
            }
        }
    }

    cv::Mat1w labels(image.size(), uint16_t(0));
    int label = 0;
    for (const std::vector<cv::Point>& pixels : regions) {
        // Drops small regions without leaving gaps in the numbering: with `minSize` 12, regions of
        // 5, 40 and 12 pixels get labels 0, 1 and 0. Region 0 is empty and always goes.
        if (static_cast<int>(pixels.size()) <= minSize)
            continue;
        ++label;
        for (const cv::Point pixel : pixels)
            labels(pixel) = static_cast<uint16_t>(label);
    }
    return labels;
}

TEST(Labelling, FindsTheRegionsThatAPlainFloodFillFinds)
{
    // The fixed seed makes a failing trial repeatable.
    cv::RNG rng(7);
    for (const bool tofHacks : {false, true}) {
        // Reused for all sizes, so that anything left over from a larger image would show up in a
        // smaller one.
        FastDepthMapPreprocessor preprocessor;
        for (const cv::Size size : {cv::Size(128, 96), cv::Size(37, 23), cv::Size(1, 50)}) {
            for (int trial = 0; trial < 10; ++trial) {
                SCOPED_TRACE(testing::Message() << tofHacks << " " << size << " " << trial);
                SegmentsInfo info;
                info.params.tofHacks = tofHacks;
                info.workingDepth = randomDepth(rng, size);
                ASSERT_TRUE(preprocessor.process(info));

                // 12 pixels for 128 x 96, and 0 for the two smaller sizes, where even a single
                // pixel is a region.
                const int minSize = static_cast<int>(size.area() * 0.001);
                const cv::Mat1w expected = floodFilled(info, minSize);
                // Compares the label numbers too, so the preprocessor must count regions in the
                // order in which a scan by rows first meets them.
                EXPECT_EQ(cv::countNonZero(info.segmentLabels != expected), 0);
                double largest = 0;
                cv::minMaxLoc(expected, nullptr, &largest);
                EXPECT_EQ(info.segmentCount, static_cast<int>(largest));
            }
        }
    }
}

TEST(Labelling, QuantisesDepthsOfATimeOfFlightCameraByAFixedTable)
{
    SegmentsInfo info;
    info.params.tofHacks = true;
    info.workingDepth = cv::Mat1w(4, 4, uint16_t(2000));
    // Runs the quantisation alone. The frame holds nothing but 2000, yet levels up to 5000 are
    // expected, since this table does not depend on the depths seen.
    FastDepthMapPreprocessor().quantizeDepth(info);

    const std::vector<std::pair<int, int>> levelOfDepth{
        {0, 0},     {299, 299},  {300, 300},  {301, 300},  {302, 301},
        {420, 360}, {1000, 466}, {2000, 507}, {3000, 527}, {5000, 553}};
    // `at` throws if the table is too short, where `[]` would read past its end.
    for (const auto& [depth, level] : levelOfDepth)
        EXPECT_EQ(info.depthToLevel.at(depth), level) << depth;
    EXPECT_EQ(info.depthToLevel.size(), 5001u);

    // The last band of levels 21 mm wide ends at 1336 mm; the first 22 mm wide follows.
    EXPECT_EQ(info.depthToLevel[1336] - info.depthToLevel[1316], 0);
    EXPECT_EQ(info.depthToLevel[1316] - info.depthToLevel[1315], 1);
    EXPECT_EQ(info.depthToLevel[1337] - info.depthToLevel[1336], 1);
    EXPECT_EQ(info.depthToLevel[1358] - info.depthToLevel[1337], 0);
    EXPECT_EQ(info.depthToLevel[1359] - info.depthToLevel[1358], 1);
}

TEST(Labelling, GivesEveryDepthSeenALevelOfItsOwn)
{
    SegmentsInfo info;
    FastDepthMapPreprocessor preprocessor;
    info.workingDepth = cv::Mat1w(2, 3, uint16_t(0));
    // A frame without any depth is reported as a failure.
    EXPECT_FALSE(preprocessor.process(info));

    // Neighbouring depths, a small gap, a very large one and a hole.
    info.workingDepth = (cv::Mat1w(2, 3) << 1000, 1001, 1002, 1010, 6000, 0);
    EXPECT_TRUE(preprocessor.process(info));
    EXPECT_EQ(info.depthToLevel.size(), 12001u);
    const std::vector<int>& levels = info.depthToLevel;
    EXPECT_EQ(levels[1001] - levels[1000], 1);
    EXPECT_EQ(levels[1002] - levels[1001], 1);
    // A gap wider than twice the spacing so far gets levels of its own, widening by one.
    EXPECT_EQ(levels[1010] - levels[1002], 3); // 1003, 1005 and 1010.
    EXPECT_GT(levels[6000] - levels[1010], 50);
    // 1005 uses up a level number, but no pixel has that depth, so its own entry remains 0.
    EXPECT_EQ(levels[1005], 0);
}

TEST(Labelling, PutsEverySuperpixelInOneSegment)
{
    const scene::Scene scene;
    const BackgroundSubtractor subtractor(BackgroundSettings{});
    PreprocessingStage stage;
    for (int frame = 0; frame < 3; ++frame) {
        // New for each frame, while the stage is kept, as when it processes a stream.
        SegmentsInfo info;
        info.params = paramsOf(scene.camera());
        const scene::Frame rendered = scene.render(
            {scene::walker({-700, 2500}, 90, 200.f * frame), scene::Person{{600, 3200}}});
        cv::resize(scene::withNoise(rendered.depth, frame), info.workingDepth,
                   workingSize(rendered.depth.size()), 0, 0, cv::INTER_NEAREST);
        stage.process(info, subtractor);

        std::vector<int> pixels(info.superpixelSegments.size());
        for (int row = 0; row < info.superpixelLabels.rows; ++row) {
            for (int col = 0; col < info.superpixelLabels.cols; ++col) {
                const int superpixel = info.superpixelLabels(row, col);
                const int segment = info.segmentLabels(row, col);
                // A superpixel may not reach outside the segments, but a pixel in a segment may be
                // without a superpixel.
                EXPECT_TRUE(superpixel == 0 || segment != 0);
                if (superpixel == 0)
                    continue;
                ++pixels[superpixel];
                // Checked at every pixel, so a superpixel that spans two segments fails at the
                // pixels of one of them.
                EXPECT_EQ(info.superpixelSegments[superpixel], segment);
            }
        }
        int superpixels = 0;
        for (size_t index = 1; index < pixels.size(); ++index) {
            // Superpixels that belong to no segment are not judged.
            if (info.superpixelSegments[index] == 0)
                continue;
            ++superpixels;
            // It still counts the pixels that it had outside every segment.
            EXPECT_GE(info.superpixels[index].pixelCount, pixels[index]) << index;
            // `SuperpixelSplitter` relies on this: it fills its arrays by the record's index and
            // reads them by the pixel's label.
            EXPECT_EQ(info.superpixels[index].index, static_cast<int>(index));
        }
        // Makes sure that the checks above had something to look at.
        EXPECT_GT(superpixels, 100);
    }
}

} // namespace
} // namespace qel::segmentation_experimental
