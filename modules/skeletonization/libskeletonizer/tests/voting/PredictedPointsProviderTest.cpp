#include "voting/PredictedPointsProvider.h"
#include "allocations/Allocations.h"
#include "normalization/Sampling.h"
#include "voting/OneLeafForest.h"

#include <gtest/gtest.h>

#include <atomic>

// Counts what the whole test program allocates, so that a test can tell whether a call did.
namespace {
std::atomic<long> allocationCount{0};

bool count(size_t, const void*)
{
    ++allocationCount;
    return true;
}
[[maybe_unused]] const bool g_counting = (qel::testing::watchAllocations(count), true);
} // namespace

namespace qel::skeletonization::skeletonizer {
namespace {

using utils::ni::CoordConverter;
using utils::normalization::DepthMapNormalizer;

/// A square user of `side` pixels at 2 m, normalised as the regression skeletonizer does it, and
/// enlarged by `depthScale` as if they were that much shorter than the mean.
struct NormalizedUser {
    explicit NormalizedUser(int side, double depthScale = 1) : normalizer(575.7f)
    {
        normalizer.setDepthScale(depthScale);
        cv::Mat depth(240, 320, CV_16U, cv::Scalar(0));
        depth(cv::Rect(150, 100, side, side)).setTo(2000);
        cv::Mat normalized;
        normalizer.normalize(depth, depth != 0, normalized, mask, nullptr, {}, 0);
        utils::normalization::padForProbes(normalized, padded);
    }

    /// Where a point of the normalised image lies, in millimetres.
    cv::Point3f inWorld(double column, double row) const
    {
        const cv::Point3f projective = normalizer.denormalizePoint(
            cv::Point3f(static_cast<float>(column), static_cast<float>(row), 4096));
        return cv::Point3d((projective.x - 320) * 2000 / 575.7, (240 - projective.y) * 2000 / 575.7,
                           2000);
    }

    cv::Point3f centre() const { return inWorld(mask.cols / 2.0, mask.rows / 2.0); }

    DepthMapNormalizer normalizer;
    CoordConverter converter{575.7, 575.7};
    cv::Mat padded, mask;
};

/// Trees whose leaf votes for `joints` of the tree, each at `offsets` from the pixel.
struct Forest : OneLeafForest {
    Forest(const std::vector<std::vector<int>>& joints, const std::vector<cv::Point3i>& offsets)
        : OneLeafForest(votesOf(joints, offsets))
    {}

    static std::vector<std::vector<VoteRecord>> votesOf(const std::vector<std::vector<int>>& joints,
                                                        const std::vector<cv::Point3i>& offsets)
    {
        std::vector<std::vector<VoteRecord>> votes(joints.size());
        for (size_t tree = 0; tree < joints.size(); ++tree) {
            for (const int joint : joints[tree]) {
                for (const cv::Point3i& offset : offsets)
                    votes[tree].push_back(voteFor(joint, offset));
            }
        }
        return votes;
    }
};

VoteClouds emptyClouds()
{
    return VoteClouds(22);
}

TEST(PredictedPointsProvider, EveryTreeOrOneTreeLetsEveryGridPixelVote)
{
    const NormalizedUser user(80);
    ASSERT_EQ(user.mask.size(), cv::Size(80, 80));
    const Forest forest({{STAT_HIP_A}, {STAT_KNEE_A}, {STAT_HIP_B}}, {{0, 100, 0}});
    Skeleton previous;
    previous.reset();

    struct Case {
        float scale;
        int samples;
    };
    // 1 / 0.4 is just below 2.5 in float, and so rounds to 2. No scale samples more than every
    // pixel, and one of 0 means every pixel too.
    for (const Case& c : {Case{0.5f, 40 * 40}, Case{0.4f, 40 * 40}, Case{0.2f, 16 * 16},
                          Case{3.f, 80 * 80}, Case{0.f, 80 * 80}}) {
        SCOPED_TRACE(c.scale);
        BasicPredictedPointsProvider everyTree(&user.normalizer, &user.converter, forest.forest,
                                               forest.statistics, c.scale);
        RandomTreePredictedPointsProvider oneTree(&user.normalizer, &user.converter, forest.forest,
                                                  forest.statistics, c.scale);
        everyTree.skeleton = oneTree.skeleton = &previous;
        EXPECT_EQ(everyTree.getTreeCount(), 3);
        EXPECT_EQ(oneTree.getTreeCount(), 1);

        VoteClouds all = emptyClouds(), dealt = emptyClouds();
        everyTree.predict(user.padded, user.mask, all);
        oneTree.predict(user.padded, user.mask, dealt);
        EXPECT_EQ(everyTree.getPointsCount(), c.samples);
        EXPECT_EQ(oneTree.getPointsCount(), c.samples);

        const int columns = static_cast<int>(std::sqrt(c.samples));
        const double middle = (columns - 1) * utils::normalization::roundedStep(c.scale) / 2.0;
        const cv::Point3f gridCentre = user.inWorld(middle, middle);
        int dealtVotes = 0;
        for (const auto& [cloud, tree] :
             {std::pair{STAT_HIP_A, 0}, {STAT_KNEE_A, 1}, {STAT_HIP_B, 2}}) {
            EXPECT_EQ(all[cloud].size(), c.samples);
            // Grid columns are dealt out in turn.
            EXPECT_EQ(dealt[cloud].size(), columns * ((columns - tree + 2) / 3)) << tree;
            dealtVotes += static_cast<int>(dealt[cloud].size());

            cv::Point3d mean;
            for (const Vote& vote : all[cloud]) {
                mean += cv::Point3d(vote.point);
                // The weight grows with the cube of the depth.
                ASSERT_NEAR(vote.weight, 2000.0 * 2000 * 2000, 1e3);
            }
            mean /= static_cast<double>(all[cloud].size());
            EXPECT_LT(cv::norm(mean - cv::Point3d(gridCentre - cv::Point3f(0, 100, 0))), 0.1)
                << mean;
        }
        EXPECT_EQ(dealtVotes, c.samples);
    }
}

TEST(PredictedPointsProvider, TheLastPoseRedirectsNeckVotesAndDoubtsFarHeadVotes)
{
    // A user of 140 mm, all within 130 mm of the head.
    const NormalizedUser user(20);
    const cv::Point3f far(0, 1000, 0);

    Skeleton previous;
    previous.reset();
    previous.positions[HEAD] = previous.rawPositions[HEAD] = user.centre();
    previous.positions[NECK] = previous.rawPositions[NECK] = user.centre() - cv::Point3f(0, 80, 0);
    previous.rawPositions[TORSO] = user.centre() - cv::Point3f(0, 400, 0);
    previous.displacements[TORSO] = {5, 0, 0};

    struct Case {
        std::vector<std::vector<int>> joints;
        std::vector<cv::Point3i> offsets;
        float neckConfidence;
        size_t nearHeadVotes, farHeadVotes, neckVotes, substituteVotes;
    };
    for (const Case& c : {
             // Far votes count where there are no others, or five times as many as others.
             Case{{{STAT_HEAD}}, {far}, 0, 0, 100, 0, 0},
             Case{{{STAT_HEAD}}, {{0, 0, 0}, far, far, far, far, far}, 0, 100, 0, 0, 0},
             Case{{{STAT_HEAD}}, {{0, 0, 0}, far, far, far, far, far, far}, 0, 100, 600, 0, 0},
             // The substitute for the neck is taken only where the neck was confident.
             Case{{{STAT_NECK_SUBSTITUTE}}, {far}, 0.6f, 0, 0, 100, 0},
             Case{{{STAT_NECK_SUBSTITUTE}}, {far}, 0.5f, 0, 0, 0, 100},
         }) {
        const Forest forest(c.joints, c.offsets);
        previous.confidences[NECK] = c.neckConfidence;
        BasicPredictedPointsProvider provider(&user.normalizer, &user.converter, forest.forest,
                                              forest.statistics, 0.5f);
        provider.skeleton = &previous;
        VoteClouds clouds = emptyClouds();
        provider.predict(user.padded, user.mask, clouds);
        ASSERT_EQ(provider.getPointsCount(), 100);

        size_t nearHead = 0;
        for (const Vote& vote : clouds[STAT_HEAD])
            nearHead += cv::norm(vote.point - previous.positions[HEAD]) < 130;
        EXPECT_EQ(nearHead, c.nearHeadVotes);
        EXPECT_EQ(clouds[STAT_HEAD].size() - nearHead, c.farHeadVotes);
        EXPECT_EQ(clouds[STAT_NECK].size(), c.neckVotes);
        EXPECT_EQ(clouds[STAT_NECK_SUBSTITUTE].size(), c.substituteVotes);
        for (const Vote& vote : clouds[STAT_NECK]) {
            // On a straight spine the previous neck is moved along with the torso.
            ASSERT_LT(cv::norm(vote.point - (previous.positions[NECK] + cv::Point3f(5, 0, 0))),
                      1e-3);
        }
    }
}

TEST(PredictedPointsProvider, LimbVotesFollowTheUsersSizeAndTheirPreviousLimbs)
{
    // The user is shown 1.25 times their size, so offsets to their limbs shrink by that much.
    constexpr double DEPTH_SCALE = 1.25;
    const NormalizedUser user(20, DEPTH_SCALE);
    const cv::Point3f centre = user.centre(), up(0, 150, 0), sideA(500, 0, 0);
    // Every vote lies 500 mm towards side A from a limb's pixel, and 625 mm from the trunk's.
    const cv::Point3i offset(-625, 0, 0);
    const cv::Point3f limbShift = sideA, trunkShift(625, 0, 0);

    // Last frame forearm B and shin B ran through all of the user's pixels (140 mm across),
    // and forearm A lay where the votes point.
    Skeleton previous;
    previous.reset();
    const auto place = [&](Joint upper, Joint lower, const cv::Point3f& at) {
        previous.positions[upper] = at + up;
        previous.positions[lower] = at - up;
    };
    place(ELBOW_B, WRIST_B, centre);
    place(KNEE_B, ANKLE_B, centre);
    place(ELBOW_A, WRIST_A, centre + sideA);
    place(KNEE_A, ANKLE_A, centre - sideA);

    const Forest forest(
        {{STAT_TORSO, STAT_KNEE_A, STAT_ELBOW_A, STAT_WRIST_A, STAT_HAND_A, STAT_WRIST_B,
          STAT_ANKLE_A, STAT_ANKLE_B, STAT_SPARE_WRIST_A, STAT_SPARE_WRIST_B}},
        {offset});
    BasicPredictedPointsProvider provider(&user.normalizer, &user.converter, forest.forest,
                                          forest.statistics, 0.5f);
    provider.skeleton = &previous;
    VoteClouds clouds = emptyClouds();
    provider.predict(user.padded, user.mask, clouds);
    const int count = provider.getPointsCount();
    ASSERT_EQ(user.mask.size(), cv::Size(25, 25));
    ASSERT_EQ(count, 13 * 13);
    const cv::Point3f gridCentre = user.inWorld(12, 12);

    struct Case {
        StatisticsJoint joint;
        int votes;
        cv::Point3f shift;
        bool isWeightedByDepth;
    };
    for (const Case& c : {
             Case{STAT_TORSO, count, trunkShift, true},
             Case{STAT_KNEE_A, count, limbShift, true},
             // Far pixels count for more, but not on an arm, which may reach towards the camera.
             Case{STAT_WRIST_B, count, limbShift, false},
             Case{STAT_ANKLE_B, count, limbShift, true},
             // Pixels of the opposite forearm or shin do not vote for side A's joints ...
             Case{STAT_ELBOW_A, 0, {}, false},
             Case{STAT_HAND_A, 0, {}, false},
             Case{STAT_ANKLE_A, 0, {}, false},
             // ... but the spare wrist votes that land on forearm A count for its wrist.
             Case{STAT_WRIST_A, count, limbShift, false},
             Case{STAT_SPARE_WRIST_B, count, limbShift, false},
         }) {
        SCOPED_TRACE(c.joint);
        ASSERT_EQ(clouds[c.joint].size(), c.votes);
        if (c.votes == 0)
            continue;
        cv::Point3d mean;
        for (const Vote& vote : clouds[c.joint]) {
            mean += cv::Point3d(vote.point);
            const double weight = c.isWeightedByDepth ? 2000.0 * 2000 * 2000 : 1;
            ASSERT_NEAR(vote.weight, weight, weight * 1e-6);
        }
        mean /= c.votes;
        // Pixels are placed at whole pixels of the camera, which lie 3.5 mm apart here.
        EXPECT_LT(cv::norm(mean - cv::Point3d(gridCentre + c.shift)), 4) << mean;
    }
}

TEST(PredictedPointsProvider, AllocatesNothingOnceWarm)
{
    const NormalizedUser user(80);
    const Forest forest({{STAT_HEAD, STAT_ELBOW_A, STAT_ANKLE_B, STAT_SPARE_WRIST_A},
                         {STAT_NECK, STAT_WRIST_B, STAT_NECK_SUBSTITUTE, STAT_SPARE_WRIST_B}},
                        {{0, 0, 0}, {0, 1000, 0}});
    Skeleton previous;
    previous.reset();
    previous.confidences.assign(JOINT_COUNT, 1);
    previous.positions[HEAD] = user.centre();

    BasicPredictedPointsProvider everyTree(&user.normalizer, &user.converter, forest.forest,
                                           forest.statistics, 0.5f);
    RandomTreePredictedPointsProvider oneTree(&user.normalizer, &user.converter, forest.forest,
                                              forest.statistics, 0.5f);
    for (BasicPredictedPointsProvider* provider :
         std::initializer_list<BasicPredictedPointsProvider*>{&everyTree, &oneTree}) {
        provider->skeleton = &previous;
        VoteClouds clouds = emptyClouds();
        const long cold = allocationCount;
        provider->predict(user.padded, user.mask, clouds);
        EXPECT_GT(allocationCount - cold, 0) << "the first frame makes room";
        for (VoteCloud& cloud : clouds)
            cloud.clear();

        const long before = allocationCount;
        provider->predict(user.padded, user.mask, clouds);
        EXPECT_EQ(allocationCount - before, 0);
        EXPECT_FALSE(clouds[STAT_HEAD].empty());
    }
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
