/*
 * Feeds a kinematic skeleton filter with poses resized to the proportions in MODEL, so that its
 * output can be compared with its input to within a few millimetres. The tests go from complete
 * poses to turned and leaning trunks and then to lost joints, where a first complete frame gives
 * the filter something to carry over. The last test checks the estimate of a user's height from
 * the lengths of body parts.
 */
#include "filters/FilterFixtures.h"

namespace qel::skeletonization::skeletonizer {
namespace {

constexpr Proportions MODEL{0.1f,  0.14f, 0.05f, 0.08f, 0.1f, 0.17f,
                            0.16f, 0.05f, 0.08f, 0.23f, 0.23f};

TEST(KinematicFilter, ReturnsAFigureOfTheModelsProportionsInAnyPose)
{
    // One filter takes all the unrelated poses in turn, so anything it keeps from one frame must
    // not hold back the next.
    KinematicSkeletonFilter filter(sampleKinematicParameters());
    Skeleton record = newRecord();
    cv::RNG rng(3);
    for (int frame = 0; frame < 100; ++frame) {
        const Joints truth = reshaped(jointsOf(scene::randomPerson(rng)), MODEL, 1620);
        const Joints& filtered = feed(filter, record, truth);
        for (int joint = 0; joint < JOINT_COUNT; ++joint) {
            // Joints outside the model have to come out at the origin, although the input holds a
            // position for them.
            const cv::Point3f expected = isModelled(joint) ? truth[joint] : cv::Point3f();
            ASSERT_LT(distance(filtered[joint], expected), 5)
                << "frame " << frame << ", joint " << joint;
        }
    }
}

TEST(KinematicFilter, TurnsAndLeansTheTrunkEitherWay)
{
    // Without these binds only the turn of the trunk can carry the shoulders and the neck along.
    KinematicFilterParameters parameters = sampleKinematicParameters();
    parameters.binds.rotates.clear();
    KinematicSkeletonFilter filter(std::move(parameters));
    Skeleton record = newRecord();

    // One angle at a time is set, in both directions. The filter is not renewed between the cases,
    // so the second one is a turn of 80 degrees within a single frame.
    for (const auto& [heading, forward, sideways] : {std::array<float, 3>{40, 0, 0},
                                                     {-40, 0, 0},
                                                     {0, 15, 0},
                                                     {0, -15, 0},
                                                     {0, 0, 15},
                                                     {0, 0, -15}}) {
        scene::Person person{{0, 2600}, heading};
        person.pose.pelvis = {forward, sideways};
        const Joints truth = reshaped(jointsOf(person), MODEL, 1750);
        feed(filter, record, truth);
        // A sideways lean passes for a turn of a few degrees as well.
        const float toleranceMm = sideways == 0 ? 5 : 15;
        for (const Joint joint : {NECK, SHOULDER_A, SHOULDER_B})
            EXPECT_LT(distance(record.positions[joint], truth[joint]), toleranceMm)
                << heading << ' ' << forward << ' ' << sideways;
    }
}

TEST(KinematicFilter, BridgesALostJointButNotALostRoot)
{
    KinematicSkeletonFilter filter(sampleKinematicParameters());
    Skeleton record = newRecord();
    const Joints before = reshaped(jointsOf({}), MODEL, 1750);
    const Joints after = reshaped(jointsOf({{200, 2500}}), MODEL, 1750);
    feed(filter, record, before);

    // The elbow is compared with its place in the new pose, which the filter never saw, and not
    // with the place it had a frame earlier.
    EXPECT_LT(distance(feed(filter, record, without(after, ELBOW_A))[ELBOW_A], after[ELBOW_A]), 5);
    // Without the root the measured head comes back exactly, not merely within the tolerance of a
    // fitted pose.
    EXPECT_EQ(feed(filter, record, without(before, WAIST))[HEAD], before[HEAD]);

    // A lost wrist does not draw the arm that reaches for it towards the camera.
    KinematicFilterParameters reaching = sampleKinematicParameters();
    reaching.binds.rotatesIK.push_back({9, WRIST_A});
    KinematicSkeletonFilter ik(std::move(reaching));
    feed(ik, record, before);
    const Joints& filtered = feed(ik, record, without(before, WRIST_A));
    for (const Joint joint : {ELBOW_A, WRIST_A})
        EXPECT_LT(distance(filtered[joint], before[joint]), 5) << joint;
}

TEST(KinematicFilter, KeepsTheTrunksTurnWhileAJointThatTurnsItIsLost)
{
    // As above, the trunk's turn alone carries the upper body.
    const Joints truth = reshaped(jointsOf({{0, 2600}, 30}), MODEL, 1750);
    for (const Joint lost : {SHOULDER_A, SHOULDER_B, NECK}) {
        KinematicFilterParameters parameters = sampleKinematicParameters();
        parameters.binds.rotates.clear();
        // A new filter for each lost joint, so that the turn can only come from the one complete
        // frame fed before the loss.
        KinematicSkeletonFilter filter(std::move(parameters));
        Skeleton record = newRecord();
        feed(filter, record, truth);
        feed(filter, record, without(truth, lost));
        for (const Joint joint : {NECK, SHOULDER_A, SHOULDER_B})
            EXPECT_LT(distance(record.positions[joint], truth[joint]), 5)
                << "joint " << joint << " without " << lost;
    }
}

TEST(KinematicHeight, IsTheMedianOfPlausiblePartsAveragedOverTime)
{
    HeightBodyPartLengthCalculator calculator;
    EXPECT_EQ(calculator.estimateHeight(), 1750);
    size_t part = 0;
    for (const float height : {1900, 1600, 2100, 1800, 1400, 1700}) {
        // Each length is made from a different height, so dividing by the ratio gives that height
        // back. 1800 is the middle of the five values from 1600 to 2100.
        calculator.lengths[part] = height * calculator.RATIOS[part];
        ++part;
    }
    EXPECT_FLOAT_EQ(calculator.estimateHeight(), 1800);

    UserHeightRepository repository(2);
    for (const float height : {2000, 1500, 1600})
        repository.add(1, height);
    // 1600 is the mean of the last three heights, 1500, 1600 and 1700. The last two alone would
    // give 1650, and all four 1700.
    EXPECT_EQ(repository.add(1, 1700), 1600);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
