#include "helpers/Contours.h"
#include "helpers/Images.h"
#include "helpers/Signals.h"
#include "tracking/Footprint.h"

#include <gtest/gtest.h>

namespace qel::segmentation {
namespace {

BoundingBox boxOf(cv::Point3f low, cv::Point3f high)
{
    BoundingBox box;
    box.include(low);
    box.include(high);
    return box;
}

TEST(Footprint, IsTheAreaSharedSeenFromAbove)
{
    const BoundingBox a = boxOf({0, 0, 2000}, {400, 1500, 2400});
    EXPECT_EQ(boxOverlapXZ(a, boxOf({400, 0, 2000}, {800, 100, 2400})), 0);  // Touching.
    EXPECT_EQ(boxOverlapXZ(a, boxOf({401, 0, 2000}, {800, 100, 2400})), -1); // Apart.
    // Corners are rounded to the nearest even millimetre at a half: 400.5 still touches 400.
    EXPECT_EQ(boxOverlapXZ(a, boxOf({400.5f, 0, 2000}, {800, 100, 2400})), 0);
    EXPECT_EQ(boxOverlapXZ(a, boxOf({100, 9000, 2100}, {300, 9100, 3000})), 200 * 300);
    EXPECT_EQ(boxOverlapXZ(a, boxOf({-0.4f, 0, 2000}, {400.4f, 1, 2400})), 400 * 400);
}

TEST(Helpers, StayInsideTheirImagesAndRanges)
{
    const cv::Mat_<short> depth(5, 5, short{1000});
    const Contour edge = {{0, 0}, {0, 2}, {0, 4}, {2, 4}, {4, 4}, {4, 2}, {4, 0}, {2, 0}};
    // Across the left edge, one side lies outside the image.
    EXPECT_EQ(pickNearerSide(depth, edge, 1, 2), cv::Point(2, 2));

    cv::Mat_<uint8_t> image(5, 5, uint8_t{0});
    addToRect(image, {-3, -3, 4, 4}, 1);
    EXPECT_EQ(cv::countNonZero(image), 4);

    std::vector<float> values = {1, 2, 3};
    EXPECT_EQ(normalizeAndResample(values, 4, 0, 0.5f), std::vector<float>(4, 0));

    // Shifts beyond the length wrap around both ways: 1·3 + 2·1 + 3·2 is the least product.
    EXPECT_DOUBLE_EQ(minCircularCorrelation({1, 2, 3}, {3, 1, 2}, 5), 11.0 / 14);

    cv::Mat_<float> regions(3, 4, 0.f);
    regions(0, 0) = regions(0, 1) = 1;
    regions(2, 3) = 7; // No region has this number yet.
    std::vector<std::vector<cv::Point>> found;
    collectRegions(regions, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size(), 2u);
}

} // namespace
} // namespace qel::segmentation
