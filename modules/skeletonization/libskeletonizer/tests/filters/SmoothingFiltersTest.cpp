/*
 * Checks the alpha-beta, median and threshold filters on short sequences of frames. The first two
 * are driven through track, which moves a single joint along x and collects what comes out. The
 * threshold filter is mostly fed whole figures, since there the motion of some joints affects how
 * others are damped. Outputs depend on the frames before them, so each sequence starts with a new
 * filter and a new record.
 */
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
        // The other joints stay at the origin and so get no confidence from feed: the filter sees
        // one joint only. An x of 0 still counts as measured, because the depth is 2500.
        Joints joints(JOINT_COUNT);
        joints[joint] = x < 0 ? cv::Point3f() : cv::Point3f(x, 0, 2500);
        outputs.push_back(feed(filter, record, joints)[joint].x);
    }
    return outputs;
}

TEST(AlphaBetaFilter, CatchesUpWithSteadyMotionAndRestartsAfterAGap)
{
    // With both gains at 0.5, the step from 10 to 20 gives 15 and a velocity of 5. The next
    // prediction is 20, so 30 gives 25 and a velocity of 10; then 35 is predicted and 40 gives
    // 37.5. The lost frame gives 0, and 500 is taken over whole, without any old velocity.
    EXPECT_EQ(track(AlphaBetaSkeletonFilter(0.5f, 0.5f), {10, 20, 30, 40, -1, 500}),
              (Values{10, 15, 25, 37.5f, 0, 500}));

    Values ramp;
    for (int frame = 0; frame < 40; ++frame)
        ramp.push_back(30.0f * frame);
    // Halving the distance to each measurement without a velocity would stay 30 behind on this
    // ramp, so the tolerance of 0.1 shows that the velocity is learnt.
    EXPECT_NEAR(track(AlphaBetaSkeletonFilter(0.5f, 0.5f), ramp).back(), ramp.back(), 0.1);
}

TEST(MedianFilter, RemovesSpikesOnceItsWindowIsFull)
{
    const Values measured{5, 1, 4, 2, 900, 3, 1, 1};
    // The first four values pass unchanged. The fifth completes the window, and the middle of 1,
    // 2, 4, 5 and 900 is 4. The sixth output is 4 too, where the last five measurements alone
    // would give 3, so the window does not simply hold those.
    EXPECT_EQ(track(MedianSkeletonFilter(5), measured), (Values{5, 1, 4, 2, 4, 4, 3, 3}));
    // The larger of two values wins, and here it stays: 5 outlasts 1, 4 and 2, and 900 is still
    // shown after two measurements of 1.
    EXPECT_EQ(track(MedianSkeletonFilter(2), measured), (Values{5, 5, 5, 5, 900, 900, 900, 900}));
    // A size of one or less leaves every value as it is, the spike included.
    for (const int size : {1, 0, -3})
        EXPECT_EQ(track(MedianSkeletonFilter(size), measured), measured);
}

TEST(ThresholdFilter, FollowsMostOfAJumpAndHoldsALostJoint)
{
    const Values outputs = track(ThresholdSkeletonFilter(1, 1, false), {100, 100, 160, -1});
    // The jump of 60 is followed by about 48.3 in its first frame. The lost frame after it has to
    // repeat that output exactly.
    EXPECT_NEAR(outputs[2], 100 + 0.80537 * 60, 0.01);
    EXPECT_EQ(outputs[3], outputs[2]);
}

TEST(ThresholdFilter, DoesNotThrowANeckThatAppearsLate)
{
    ThresholdSkeletonFilter filter(1, 1, true);
    Skeleton record = newRecord();
    const Joints still = jointsOf({});
    // The neck has no earlier position when it first appears. A velocity reckoned from the origin
    // would carry it far past its place in the frames that follow.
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

        // Of the upper body's joints, and of the limbs'.
        double measuredMotion[2] = {}, filteredMotion[2] = {};
        Joints before = feed(filter, record, still);
        for (int frame = 0; frame < 200; ++frame) {
            // Copies the last output before feed overwrites it, so that the filtered motion can be
            // measured from frame to frame.
            const Joints measured = jittered(still, 3, rng), shown = record.positions;
            feed(filter, record, measured);
            for (int joint = HEAD; joint < JOINT_COUNT; ++joint) {
                // Used as an index below: 0 for the upper body and 1 for the limbs. Collar and
                // shoulder of side B come after SHOULDER_A in the enumeration and have to be
                // excepted by name.
                const bool isLimb = joint > SHOULDER_A && joint != COLLAR_B && joint != SHOULDER_B;
                measuredMotion[isLimb] += distance(measured[joint], before[joint]);
                filteredMotion[isLimb] += distance(record.positions[joint], shown[joint]);
            }
            before = measured;
        }
        // Dividing by the measured motion makes the two groups comparable, though they differ in
        // their number of joints.
        const double upperShare = filteredMotion[0] / measuredMotion[0];
        const double limbShare = filteredMotion[1] / measuredMotion[1];
        EXPECT_LT(limbShare, 0.5);
        EXPECT_LT(upperShare, 0.7 * limbShare) << "the upper body is held the most firmly";

        // The shoulders are not damped, and the vote lets them follow the whole body at once.
        EXPECT_NEAR(feed(filter, record, moved)[SHOULDER_A].x, moved[SHOULDER_A].x, 0.01);
        for (int frame = 1; frame < 15; ++frame)
            feed(filter, record, moved);
        for (int joint = HEAD; joint < JOINT_COUNT; ++joint)
            EXPECT_LT(distance(record.positions[joint], moved[joint]), 20) << joint;
    }
}

TEST(ThresholdFilter, CarriesTheUpperBodyAlongWhenItMovesAsOne)
{
    ThresholdSkeletonFilter filter(1, 1, false);
    Skeleton record = newRecord();
    const Joints still = jointsOf({});
    feed(filter, record, still);
    feed(filter, record, still);

    // The trunk and shoulders step aside together, and the neck steps up on its own.
    constexpr float STEP_MM = 30;
    Joints moved = still;
    for (const Joint joint : {HEAD, TORSO, WAIST, COLLAR_A, SHOULDER_A, COLLAR_B, SHOULDER_B})
        moved[joint].x += STEP_MM;
    // The neck's step is at right angles to the trunk's, so the two cannot be confused in the
    // checks: y shows only what the neck did itself.
    moved[NECK].y += STEP_MM;
    const Joints& filtered = feed(filter, record, moved);

    for (const Joint shoulder : {SHOULDER_A, SHOULDER_B})
        EXPECT_NEAR(filtered[shoulder].x, moved[shoulder].x, 0.01) << shoulder;
    // The trunk is damped: it goes half the way at once.
    for (const Joint joint : {HEAD, TORSO, WAIST, COLLAR_A, COLLAR_B})
        EXPECT_NEAR(filtered[joint].x - still[joint].x, STEP_MM / 2, 0.5) << joint;
    EXPECT_LT(filtered[NECK].y - still[NECK].y, STEP_MM / 3) << "the neck went along";
}

TEST(ThresholdFilter, LetsTheNeckAndCollarsCatchUpWithoutOvershooting)
{
    constexpr float STEP_MM = 60;
    const struct {
        Joint joint;
        float firstShare; ///< At most, or for a limb at least, of the step in its first frame.
    } cases[] = {{NECK, 0.25f}, {COLLAR_A, 0.25f}, {COLLAR_B, 0.25f}, {KNEE_A, 0.4f}};
    // For a step of 60 mm the neck and collars may show less than 15 mm in the first frame, while
    // the knee must show more than 24 mm. All of them have to be within 10 mm of the step after 12
    // frames and never pass it by 10 mm or more.
    for (const auto& [joint, firstShare] : cases) {
        SCOPED_TRACE(joint);
        ThresholdSkeletonFilter filter(1, 1, false);
        Skeleton record = newRecord();
        const Joints still = jointsOf({});
        for (int frame = 0; frame < 3; ++frame)
            feed(filter, record, still);

        Joints stepped = still;
        stepped[joint].x += STEP_MM;
        std::vector<float> shifts;
        for (int frame = 0; frame < 12; ++frame)
            shifts.push_back(feed(filter, record, stepped)[joint].x - still[joint].x);
        if (joint == KNEE_A)
            EXPECT_GT(shifts.front(), firstShare * STEP_MM);
        else
            EXPECT_LT(shifts.front(), firstShare * STEP_MM);
        EXPECT_LT(*std::max_element(shifts.begin(), shifts.end()), STEP_MM + 10);
        EXPECT_NEAR(shifts.back(), STEP_MM, 10);
    }
}

TEST(ThresholdFilter, SmoothsTheMovingNecksVelocityOnRequest)
{
    // Jerk: the summed change of the neck's velocity from frame to frame, as it walks sideways.
    const auto jerkOfNeck = [](bool smoothNeck) {
        ThresholdSkeletonFilter filter(1, 1, smoothNeck);
        Skeleton record = newRecord();
        // Seeded anew in each call, so both runs get the same noise and differ only in smoothNeck.
        cv::RNG rng(4);
        const Joints still = jointsOf({});
        std::vector<float> xs;
        for (int frame = 0; frame < 100; ++frame) {
            Joints measured = jittered(still, 3, rng);
            measured[NECK].x += 8.0f * frame;
            xs.push_back(feed(filter, record, measured)[NECK].x);
        }
        double jerk = 0;
        // The second difference is zero at constant speed: 0, 8, 16 adds nothing, whereas 0, 8, 10
        // adds 6.
        for (size_t i = 2; i < xs.size(); ++i)
            jerk += std::abs(xs[i] - 2 * xs[i - 1] + xs[i - 2]);
        return jerk;
    };
    EXPECT_LT(jerkOfNeck(true), 0.8 * jerkOfNeck(false));
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
