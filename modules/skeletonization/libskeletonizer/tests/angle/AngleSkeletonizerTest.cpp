#include "angle/AngleSkeletonizer.h"

#include "filters/DummySkeletonFilter.h"
#include "testing/Errors.h"
#include "voting/OneLeafForest.h"

#include <gmock/gmock.h>

namespace qel::skeletonization::skeletonizer {
namespace {

using ::testing::HasSubstr;

/// A head vote of one leaf: it lands `offset` millimetres from the pixel that casts it.
struct HeadVote {
    cv::Point3i offset;
    float weight;
};

/// A one-tree forest that sends every pixel of a flat user to its first leaf, which votes for the
/// head with `votes`.
struct AngleForest {
    explicit AngleForest(const std::vector<HeadVote>& votes) : leaf({headVotes(votes)})
    {
        parameters.forest = leaf.forest;
        parameters.statistics = leaf.statistics;
        parameters.parts = {&filter, nullptr, &normalizer, &converter};
        parameters.pointsProvider = std::make_shared<BasicPredictedPointsProvider>(
            &normalizer, &converter, parameters.forest, parameters.statistics, 0.5f);
        parameters.angleProvider = std::make_shared<TwoPointAngleProvider>();
        parameters.treeAngles = {{0, 0, 45}};
    }

    static std::vector<VoteRecord> headVotes(const std::vector<HeadVote>& votes)
    {
        std::vector<VoteRecord> records;
        for (const auto& [offset, weight] : votes)
            records.push_back(voteFor(STAT_HEAD, offset, weight));
        return records;
    }

    OneLeafForest leaf;
    DummySkeletonFilter filter;
    utils::normalization::DepthMapNormalizer normalizer{575.7f};
    utils::ni::CoordConverter converter{575.7, 575.7};
    AngleSkeletonizerParameters parameters;
};

TEST(AngleSkeletonizer, EachJointFollowsOnlyTheHeaviestVoteOfALeaf)
{
    cv::Mat1w depth(480, 640, uint16_t{0});
    depth(cv::Rect(300, 200, 41, 41)) = 2000;
    const auto headOf = [&](const std::vector<HeadVote>& votes) {
        AngleForest forest(votes);
        AngleSkeletonizer skeletonizer(forest.parameters);
        Skeleton skeleton;
        skeleton.reset();
        skeletonizer.setSkeleton(&skeleton);
        skeletonizer.process(depth, depth != 0, nullptr);
        EXPECT_GT(skeleton.confidences[HEAD], 0);
        return skeleton.positions[HEAD];
    };

    // Votes land 200 mm above the board's pixels, whose grid of samples has its middle within two
    // pixels (7 mm) of the board's.
    const cv::Point3i heavy(0, -200, 0), light(0, -350, 0);
    const cv::Point3f alone = headOf({{heavy, 1}});
    const cv::Point3f middle =
        utils::ni::CoordConverter(575.7, 575.7).projectiveToRealWorld(320, 220, 2000);
    EXPECT_LT(cv::norm(alone - (middle - cv::Point3f(heavy))), 12) << alone;

    // A lighter vote of the same leaf, 150 mm further on, changes nothing, wherever it is stored.
    EXPECT_LT(cv::norm(headOf({{heavy, 1}, {light, 0.5f}}) - alone), 1);
    EXPECT_LT(cv::norm(headOf({{light, 0.5f}, {heavy, 1}}) - alone), 1);
}

TEST(AngleSkeletonizer, RefusesMoreViewsThanTheForestHasTrees)
{
    AngleForest forest({{{0, 0, 0}, 1}});
    forest.parameters.treeAngles = {{0, 0, 45}, {1, 40, 45}};
    EXPECT_THAT(testing::errorOf([&] { AngleSkeletonizer skeletonizer(forest.parameters); }),
                HasSubstr("treesAngleParameters"));
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
