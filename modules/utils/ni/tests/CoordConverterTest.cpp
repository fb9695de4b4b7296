#include "ni/CoordConverter.h"

#include <gtest/gtest.h>

namespace qel::utils::ni {
namespace {

TEST(CoordConverter, MapsPixelsToMillimetresAndBack)
{
    const CoordConverter converter(575, 575);
    EXPECT_EQ(converter.projectiveToRealWorld(320, 240, 1000), cv::Point3f(0, 0, 1000));
    EXPECT_EQ(converter.realWorldToProjective(0, 0, 1000), cv::Point3f(320, 240, 1000));
    EXPECT_EQ(converter.projectiveToRealWorld(0, 0, 2000),
              cv::Point3f(-320 * 2000 / 575.0, 240 * 2000 / 575.0, 2000));
    EXPECT_EQ(converter.projectiveToRealWorld(cv::Point3f(10.9f, -3.7f, 1500.8f)),
              converter.projectiveToRealWorld(10, -3, 1500));
    // The point of column 99.99 lies in pixel 99.
    EXPECT_EQ(converter.realWorldToPixel({(99.99f - 320) * 2, 0, 575 * 2}), cv::Point(99, 240));

    cv::RNG rng(3);
    for (int i = 0; i < 100; ++i) {
        const cv::Point3f point(rng.uniform(-2000.f, 2000.f), rng.uniform(-2000.f, 2000.f),
                                static_cast<float>(rng.uniform(500, 8000)));
        const cv::Point3f projective = converter.realWorldToProjective(point);
        const cv::Point3f back =
            converter.projectiveToRealWorld(cvRound(projective.x), cvRound(projective.y), point.z);
        // Half a pixel along both axes at most.
        EXPECT_LT(cv::norm(back - point), point.z / 575 * 0.75) << point;
    }
}

} // namespace
} // namespace qel::utils::ni
