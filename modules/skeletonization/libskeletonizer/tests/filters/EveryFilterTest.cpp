/*
 * Puts each skeleton filter through the same rough walks and checks what must hold for them all:
 * finite output, and no influence of one user on another. makeFilter() builds a filter from the
 * test parameter, roughWalk() supplies the frames, and outputsOf() flattens a record so that two
 * can be compared exactly. A separate test uses the simple Shift filter to show that a combination
 * passes each step's result on to the next.
 */
#include "filters/AlphaBetaSkeletonFilter.h"
#include "filters/CombinationSkeletonFilter.h"
#include "filters/ConfidenceFilter.h"
#include "filters/DummySkeletonFilter.h"
#include "filters/FilterFixtures.h"
#include "filters/MedianSkeletonFilter.h"
#include "filters/ThresholdSkeletonFilter.h"

namespace qel::skeletonization::skeletonizer {
namespace {

using FilterPtr = std::unique_ptr<AbstractSkeletonFilter>;

// A name that matches none of the conditions gets the combination of five filters. The recursion
// ends after one level, because the names in the chain are all matched above.
FilterPtr makeFilter(const std::string& name)
{
    if (name == "Dummy")
        return std::make_unique<DummySkeletonFilter>();
    if (name == "AlphaBeta")
        return std::make_unique<AlphaBetaSkeletonFilter>(0.5f, 0.5f);
    // Gains this large exceed the range of float as soon as two of them are multiplied (1e60
    // against about 3.4e38), so the filter has to keep its state finite by itself.
    if (name == "UnstableAlphaBeta")
        return std::make_unique<AlphaBetaSkeletonFilter>(1e30f, -1e30f);
    if (name == "Median")
        return std::make_unique<MedianSkeletonFilter>(5);
    if (name == "Threshold")
        return std::make_unique<ThresholdSkeletonFilter>(1, 1, true);
    if (name == "Confidence")
        return std::make_unique<ConfidenceFilter>(0.5f, true);
    if (name == "Kinematic")
        return std::make_unique<KinematicSkeletonFilter>(sampleKinematicParameters());
    if (name == "FABRIK")
        return sampleFABRIKFilter(true);
    CombinationSkeletonFilter::Filters chain;
    for (const char* step : {"Median", "FABRIK", "Threshold", "Confidence", "Kinematic"})
        chain.push_back(makeFilter(step));
    return std::make_unique<CombinationSkeletonFilter>(std::move(chain));
}

/// A walk with noise in which one joint in ten is lost, and some frames are degenerate altogether.
std::vector<Joints> roughWalk(uint64_t seed)
{
    cv::RNG rng = scene::seededRng(seed);
    std::vector<Joints> frames;
    for (int frame = 0; frame < 60; ++frame) {
        Joints joints = jittered(walkingJoints(frame), 10, rng);
        // The upper bound of uniform() is exclusive, so 0 is one of ten values. A joint at the
        // origin stands for one that was not measured.
        for (cv::Point3f& joint : joints)
            joint = rng.uniform(0, 10) == 0 ? cv::Point3f() : joint;
        frames.push_back(joints);
    }
    // One of the first three frames has no joints at all, so with some seeds a filter starts on an
    // empty body.
    frames[rng.uniform(0, 3)].assign(JOINT_COUNT, {});
    // Two frames in a row with all joints on one point give bones of no length and no movement
    // between the frames.
    frames[20] = frames[21] = Joints(JOINT_COUNT, {0, 0, 1});
    // A far corner of the possible range: 65535 is the largest 16-bit depth.
    frames[40] = Joints(JOINT_COUNT, {3e4f, -3e4f, 65535});
    return frames;
}

/// Everything that a filter may have written, as one row of numbers.
std::vector<float> outputsOf(const Skeleton& record)
{
    std::vector<float> values{record.height, record.quality};
    for (int joint = 0; joint < JOINT_COUNT; ++joint) {
        const cv::Point3f& p = record.positions[joint];
        values.insert(values.end(),
                      {p.x, p.y, p.z, record.confidences[joint], record.boneLengths[joint]});
        values.insert(values.end(), record.orientations[joint].val,
                      record.orientations[joint].val + 9);
    }
    return values;
}

class EveryFilter : public ::testing::TestWithParam<std::string> {};

// The shared filter sees two users in turn, the own filter only the one under test. Both are fed
// the same frames of that user, so any difference between the records comes from state that leaked
// from the other user or survived a reset.
TEST_P(EveryFilter, StaysFiniteAndKeepsUsersApart)
{
    const FilterPtr shared = makeFilter(GetParam());
    // User 1 is replaced in the second round, and all users in the third; user 2 is only company.
    for (const int round : {0, 1, 2}) {
        // New in each round, whereas the shared filter lives on and must forget its old users
        // through reset() to match it.
        const FilterPtr own = makeFilter(GetParam());
        Skeleton user = newRecord(1), other = newRecord(2), alone = newRecord(1);
        const std::vector<Joints> frames = roughWalk(round), otherFrames = roughWalk(round + 10);

        for (size_t frame = 0; frame < frames.size(); ++frame) {
            // The companion walks through its frames backwards and is fed first, so that its state
            // differs from the user's whenever the user's turn comes.
            feed(*shared, other, otherFrames[frames.size() - 1 - frame]);
            if (frame == 30)
                shared->reset(other.userId);
            feed(*shared, user, frames[frame]);
            feed(*own, alone, frames[frame]);
            // Fails on NaN and infinity. It comes before the comparison because NaN is unequal
            // even to itself.
            ASSERT_TRUE(cv::checkRange(outputsOf(user)))
                << "round " << round << ", frame " << frame;
            ASSERT_EQ(outputsOf(user), outputsOf(alone))
                << "round " << round << ", frame " << frame;
        }
        shared->reset(round == 0 ? user.userId : -1);
    }
}

/// Reports every joint and candidate point a fixed step away from what it is given.
class Shift : public AbstractSkeletonFilter {
public:
    explicit Shift(const cv::Point3f& step) : _step(step) {}

    void filter(Skeleton& skeleton, const Joints& measured) override
    {
        // Overwrites the positions from the measurement and ignores what the record held. In a
        // chain, a step that was given the original joints would therefore wipe out the shift of
        // the step before.
        for (size_t joint = 0; joint < measured.size(); ++joint)
            skeleton.positions[joint] = measured[joint] + _step;
    }
    std::vector<cv::Point3f> filterPoints(const Skeleton&, unsigned,
                                          const std::vector<cv::Point3f>& points) override
    {
        std::vector<cv::Point3f> result = points;
        for (cv::Point3f& point : result)
            point += _step;
        return result;
    }
    void reset(int) override {}

private:
    cv::Point3f _step;
};

TEST(CombinationFilter, HandsEachStepTheOutputOfTheOneBefore)
{
    CombinationSkeletonFilter::Filters steps;
    steps.push_back(std::make_unique<Shift>(cv::Point3f(10, 0, 0)));
    steps.push_back(std::make_unique<Shift>(cv::Point3f(0, 20, 0)));
    CombinationSkeletonFilter chain(std::move(steps));

    Skeleton record = newRecord();
    const Joints measured = walkingJoints(0);
    feed(chain, record, measured);
    // Had the second step been given the raw measurement, the sum would lack the 10 in x.
    EXPECT_EQ(record.positions[KNEE_A], measured[KNEE_A] + cv::Point3f(10, 20, 0));
    const std::vector<cv::Point3f> shifted{{11, 22, 2500}};
    EXPECT_EQ(chain.filterPoints(record, 0, {{1, 2, 2500}}), shifted);
}

// The parameter doubles as the test's name, so the names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(, EveryFilter,
                         ::testing::Values("Dummy", "AlphaBeta", "UnstableAlphaBeta", "Median",
                                           "Threshold", "Confidence", "Kinematic", "FABRIK",
                                           "Combination"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace qel::skeletonization::skeletonizer
