#include "filters/AlphaBetaSkeletonFilter.h"
#include "filters/FilterFixtures.h"
#include "filters/MedianSkeletonFilter.h"
#include "filters/ThresholdSkeletonFilter.h"

namespace qel::skeletonization::skeletonizer {
namespace {

using Values = std::vector<float>;

/// The outputs for a joint that is measured at these x, or not at all where x is negative.
Values track(AbstractSkeletonFilter&& filter, const Values& measured, Joint joint = KNEE_A)
{
    Skeleton record = newRecord();
    Values outputs;
    for (const float x : measured) {
        Joints joints(JOINT_COUNT);
        joints[joint] = x < 0 ? cv::Point3f() : cv::Point3f(x, 0, 2500);
        outputs.push_back(feed(filter, record, joints)[joint].x);
    }
    return outputs;
}

TEST(AlphaBetaFilter, CatchesUpWithSteadyMotionAndRestartsAfterAGap)
{
    EXPECT_EQ(track(AlphaBetaSkeletonFilter(0.5f, 0.5f), {10, 20, 30, 40, -1, 500}),
              (Values{10, 15, 25, 37.5f, 0, 500}));

    Values ramp;
    for (int frame = 0; frame < 40; ++frame)
        ramp.push_back(30.0f * frame);
    EXPECT_NEAR(track(AlphaBetaSkeletonFilter(0.5f, 0.5f), ramp).back(), ramp.back(), 0.1);
}

TEST(MedianFilter, RemovesSpikesOnceItsWindowIsFull)
{
    const Values measured{5, 1, 4, 2, 900, 3, 1, 1};
    EXPECT_EQ(track(MedianSkeletonFilter(5), measured), (Values{5, 1, 4, 2, 4, 4, 3, 3}));
    EXPECT_EQ(track(MedianSkeletonFilter(2), measured), (Values{5, 5, 5, 5, 900, 900, 900, 900}));
    for (const int size : {1, 0, -3})
        EXPECT_EQ(track(MedianSkeletonFilter(size), measured), measured);
}

TEST(ThresholdFilter, FollowsMostOfAJumpAndHoldsALostJoint)
{
    const Values outputs = track(ThresholdSkeletonFilter(1, 1, false), {100, 100, 160, -1});
    EXPECT_NEAR(outputs[2], 100 + 0.80537 * 60, 0.01);
    EXPECT_EQ(outputs[3], outputs[2]);
}

TEST(ThresholdFilter, DoesNotThrowANeckThatAppearsLate)
{
    ThresholdSkeletonFilter filter(1, 1, true);
    Skeleton record = newRecord();
    const Joints still = jointsOf({});
    feed(filter, record, without(still, NECK));
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_LT(distance(feed(filter, record, still)[NECK], still[NECK]), 0.01);
}

TEST(ThresholdFilter, SteadiesAStillFigureAndFollowsAStep)
{
    for (const bool smoothNeck : {false, true}) {
        ThresholdSkeletonFilter filter(1, 1, smoothNeck);
        Skeleton record = newRecord();
        cv::RNG rng(1);
        const Joints still = jointsOf({}), moved = jointsOf({{300, 2600}});

        double measuredMotion = 0, filteredMotion = 0;
        Joints before = feed(filter, record, still);
        for (int frame = 0; frame < 200; ++frame) {
            const Joints measured = jittered(still, 3, rng), shown = record.positions;
            feed(filter, record, measured);
            for (int joint = HEAD; joint < JOINT_COUNT; ++joint) {
                measuredMotion += distance(measured[joint], before[joint]);
                filteredMotion += distance(record.positions[joint], shown[joint]);
            }
            before = measured;
        }
        EXPECT_LT(filteredMotion, measuredMotion / 2);

        // The shoulders are not damped, and the vote lets them follow the whole body at once.
        EXPECT_NEAR(feed(filter, record, moved)[SHOULDER_A].x, moved[SHOULDER_A].x, 0.01);
        for (int frame = 1; frame < 15; ++frame)
            feed(filter, record, moved);
        for (int joint = HEAD; joint < JOINT_COUNT; ++joint)
            EXPECT_LT(distance(record.positions[joint], moved[joint]), 20) << joint;
    }
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
