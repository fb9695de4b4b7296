#include "voting/LimbSegment.h"

#include <gtest/gtest.h>

namespace qel::skeletonization::skeletonizer {
namespace {

TEST(LimbSegment, APointOnTheLimbLiesOnIt)
{
    // A forearm at an awkward slant, prolonged by a quarter before its elbow and half beyond.
    const cv::Point3f elbow(123.4f, 567.8f, 2345.6f), wrist(-87.6f, 323.4f, 2156.7f);
    const LimbSegment forearm(elbow, wrist, 0.25f, 0.5f);
    for (int k = -10; k <= 60; ++k) {
        SCOPED_TRACE(k);
        // Rounding pushes the cosine of such a point a little past 1 now and then.
        const cv::Point3f point = elbow + k / 40.f * (wrist - elbow);
        const LimbSegment::Distances distances = forearm.distancesOf(point);
        EXPECT_LT(distances.toLine, 1) << "mm";
        EXPECT_LT(distances.toSegment, 1) << "mm";
    }
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
