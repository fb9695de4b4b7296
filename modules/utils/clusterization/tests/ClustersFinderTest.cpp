/*
 * Runs the cluster finders on synthetic blobs with known centres and point counts, and checks the
 * centre, count and order of what comes back. Most tests build a cloud from `addBlob` or
 * `twoBlobs`, pass it to the helper `find`, which creates and configures a finder by type, and
 * compare with `IsCluster`. The kernel is held against the exponential separately, and the last
 * test uses clouds without points, weight or extent.
 */
#include "clusterization/ClustersFinderCreator.h"
#include "clusterization/MeanShiftClustersFinder.h"
#include "testing/Errors.h"

#include <gmock/gmock.h>

#include <iostream>

namespace qel::utils::clusterization {
namespace {

using Points = WeightedPoints<cv::Point3f>;

const cv::Point3f HEAVY(100, 200, 2500), LIGHT(-500, 250, 2700), NOWHERE;

void addBlob(Points& points, const cv::Point3f& center, int count, float weight = 1)
{
    constexpr double SPREAD_MM = 15;
    // Seeding with the count makes each run repeat the same blob.
    cv::RNG random(count);
    for (int i = 0; i < count; ++i) {
        const cv::Vec3d offset{random.gaussian(SPREAD_MM), random.gaussian(SPREAD_MM),
                               random.gaussian(SPREAD_MM)};
        points.push_back({center + cv::Point3f(offset), weight});
    }
}

/// The light blob has more points, so that a finder that ignores the weights picks the wrong one.
Points twoBlobs(int heavyCount)
{
    Points points;
    // For a count of 100 the light blob weighs 200 * 0.2 = 40 against 100.
    addBlob(points, LIGHT, 2 * heavyCount, 0.2f);
    addBlob(points, HEAVY, heavyCount);
    return points;
}

std::vector<Cluster> find(int type, int clustersCount, Points& points, const cv::Point3f& start,
                          int maxPoints = 0)
{
    const auto finder = ClustersFinderCreator::create(type, 1, 1, 1);
    ClustersFinderCreator::setParameters(finder.get(), type, clustersCount, 100, 400);
    // The finder only borrows it, so it has to live until `find` returns.
    CubicClustersFinder<cv::Point3f> cubic(1, 1);
    if (type == MEAN_SHIFT_CUBIC)
        static_cast<MeanShiftCubicClustersFinder<cv::Point3f>&>(*finder).cubicFinder = &cubic;
    return finder->find(points, start, maxPoints);
}

MATCHER_P2(IsCluster, center, count, "")
{
    *result_listener << arg.pointsCount << " points at " << arg.center;
    return cv::norm(arg.center - center) < 15 && arg.pointsCount == count;
}

using ::testing::ElementsAre;

TEST(GaussianParzenKernel, FollowsTheExponential)
{
    const GaussianParzenKernel kernel;
    // The ratio is compared because the values shrink to about 2e-35 near 80, where an absolute
    // tolerance would accept zero.
    for (float t = 0; t < 80; t += 0.037f)
        EXPECT_NEAR(kernel(t) / std::exp(-t), 1, 0.04) << t;
    EXPECT_NEAR(kernel(0), 0.971, 0.001);
    EXPECT_NEAR(kernel(1e30f) / 1.108e-38, 1, 0.001);
}

TEST(CubicClustersFinder, FindsBlobsInOrderOfWeightWhetherPointsAreFewOrMany)
{
    for (const int count : {5, 600}) {
        Points points = twoBlobs(count);
        const std::vector<Cluster> clusters = find(CUBIC, 3, points, LIGHT);
        EXPECT_THAT(clusters, ElementsAre(IsCluster(HEAVY, count), IsCluster(LIGHT, 2 * count),
                                          IsCluster(NOWHERE, 0)));
        // The weight tells a found cluster, 1, from a slot left empty, 0.
        EXPECT_EQ(clusters[1].weight, 1);
        EXPECT_EQ(clusters[2].weight, 0);
    }
}

TEST(CubicClustersFinder, ReadsNoMorePointsThanItIsGivenOrCanHold)
{
    struct Case {
        int points, maxPoints, read;
    };
    // At most 3000 points are read. A limit of 0 counts as no limit, so the single point is still
    // read.
    for (const Case c : {Case{4000, 5000, 3000}, {40, 5000, 40}, {40, 10, 10}, {1, 0, 1}}) {
        Points points(c.points, {HEAVY, 1});
        EXPECT_THAT(find(CUBIC, 1, points, {}, c.maxPoints), ElementsAre(IsCluster(HEAVY, c.read)));
    }
}

TEST(MeanShiftClustersFinder, ClimbsToTheNearestModeFirstAndLosesThoseThatAreNotThere)
{
    // The start is about 127 mm from the light blob and 549 mm from the heavy one, so the lighter
    // comes first. By the third climb no points are left.
    Points points = twoBlobs(100);
    EXPECT_THAT(find(MEAN_SHIFT, 3, points, LIGHT + cv::Point3f(90, -90, 0)),
                ElementsAre(IsCluster(LIGHT, 200), IsCluster(HEAVY, 100), IsCluster(NOWHERE, 0)));
    // More than 2300 mm from both blobs, the climb finds too little weight and ends at the origin.
    EXPECT_THAT(find(MEAN_SHIFT, 1, points, {0, 0, 5000}), ElementsAre(IsCluster(NOWHERE, 0)));
}

TEST(MeanShiftCubicClustersFinder, CountsItsStartAsAPointAndFindsRivalsFarAway)
{
    Points points = twoBlobs(100);
    const cv::Point3f start = LIGHT + cv::Point3f(40, 0, 0);
    // The 201 are the 200 points of the blob and the start itself.
    EXPECT_THAT(find(MEAN_SHIFT_CUBIC, 2, points, start),
                ElementsAre(IsCluster(LIGHT, 201), IsCluster(HEAVY, 100)));
    EXPECT_EQ(points.back().point, start);
    EXPECT_EQ(points.back().weight, 4);
}

TEST(SequentialClustersFinder, GivesTheHeaviestPieceWhicheverAxisSeparatesIt)
{
    Points points = twoBlobs(100);
    // Each axis separates one blob from the heavy one: x the light blob of weight 40, y this one
    // of 60 and z the next of 70. With one axis left uncut, the winner would be a heavier mix.
    addBlob(points, HEAVY + cv::Point3f(0, 500, 0), 60);
    addBlob(points, HEAVY + cv::Point3f(0, 0, -500), 70);
    const std::vector<Cluster> clusters = find(SEQUENTIAL, 5, points, {});
    EXPECT_THAT(clusters, ElementsAre(IsCluster(HEAVY, 100)));
    EXPECT_EQ(clusters[0].weight, 100);

    points[7].weight = -0.5;
    const testing::CapturedStream output(std::cout);
    const std::string error = testing::errorOf([&] { find(SEQUENTIAL, 1, points, {}); });
    EXPECT_THAT(error, ::testing::HasSubstr("weight below zero"));
    EXPECT_EQ(output.text(), error + "\n");
}

TEST(ClustersFinder, EveryKindGivesFiniteCentresForDegenerateClouds)
{
    Points weightless, line;
    addBlob(weightless, HEAVY, 500, 0);
    // Squares spread the points ever wider along x, up to 249001 mm, while y and z have no extent.
    for (int i = 0; i < 500; ++i)
        line.push_back({{i * i * 1.f, 0, 2000}, 1});

    for (const int type : {MEAN_SHIFT, CUBIC, MEAN_SHIFT_CUBIC, SEQUENTIAL}) {
        // Copied for each run, since the mean-shift cubic finder appends its start to the cloud.
        for (Points points : {Points(), Points(500, {HEAVY, 1}), weightless, line}) {
            const std::vector<Cluster> clusters = find(type, 2, points, HEAVY);
            EXPECT_EQ(clusters.size(), type == SEQUENTIAL ? 1u : 2u);
            for (const Cluster& cluster : clusters)
                EXPECT_TRUE(std::isfinite(cv::norm(cluster.center))) << type;
        }
    }
    EXPECT_EQ(ClustersFinderCreator::create(4, 1, 100, 400), nullptr);
}

} // namespace
} // namespace qel::utils::clusterization
