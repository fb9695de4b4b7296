/*
 * Runs pipelines built from the sample configuration over rendered, noisy depth images and judges
 * the joints they report. Accuracy tests collect distances from the renderer's true joints in
 * JointErrors and put bounds on the median and the confident share. Isolation tests run a shared
 * pipeline beside others that see one user or start later, and demand the same joints from both. A
 * user's past can live in the record that SamplePipeline keeps and inside the skeletonizer, so the
 * order of reset and process calls is part of what is tested.
 */
#include "SamplePipeline.h"

#include "testing/Errors.h"

#include <gmock/gmock.h>

namespace qel::config {
namespace {

using namespace skeletonization::skeletonizer;
using scene::Person;
using scene::Scene;
using ::testing::Each;
using ::testing::HasSubstr;

// SamplePipeline writes this into "Type" and also searches for the section of this name to edit,
// so it must match the configuration's spelling.
const std::string REGRESSION = "RegressionSkeletonization";

/// Someone of `heightMm` at `position` who goes from standing to waving and stepping as `t` goes
/// from 0 to 1.
Person dancer(float t, float heightMm = 1705, cv::Point2f position = {0, 2800})
{
    scene::Pose raised = scene::walkingPose(0.25f);
    raised.arms[scene::SIDE_A] = {80, 20, 80, 80};
    raised.arms[scene::SIDE_B] = {35, 40, 0, 60};
    return {position, 20 * t, scene::interpolate(scene::standingPose(), raised, t),
            scene::Shape::ofHeight(heightMm)};
}

// Positions may differ by less than 1 mm, but confidences must be equal to the bit. EXPECT rather
// than ASSERT lets one run list each joint that differs.
void expectSameJoints(const Skeleton& actual, const Skeleton& expected)
{
    for (int joint = 0; joint < JOINT_COUNT; ++joint) {
        EXPECT_LT(cv::norm(actual.positions[joint] - expected.positions[joint]), 1) << joint;
        EXPECT_EQ(actual.confidences[joint], expected.confidences[joint]) << joint;
    }
}

class RegressionAtWidth : public ::testing::TestWithParam<int> {};

TEST_P(RegressionAtWidth, FindsTheJointsOfUnseenPeopleInTheirFirstFrame)
{
    // Keeps the image at 4:3: 320 gives 240 rows and 640 gives 480. Multiplying before the integer
    // division keeps this exact.
    const Scene scene({{GetParam(), GetParam() * 3 / 4}, CAMERA.heightMm, CAMERA.pitchDegrees});
    SamplePipeline sample(REGRESSION);
    cv::RNG rng = scene::seededRng(0x7e57'0001);
    JointErrors errors;
    for (int i = 0; i < 100; ++i) {
        Person person = scene::randomPerson(rng);
        // Braces evaluate from left to right, so the two draws keep their order and the seed
        // yields the same people with any compiler.
        person.position = {rng.uniform(-400.f, 400.f), rng.uniform(2500.f, 3600.f)};
        const scene::Frame frame = renderNoisy(scene, {person}, i);
        // Without this reset a person would be sought from the joints of the one before, and only
        // the first frame would be a first frame.
        sample.record().reset();
        errors.add(sample.process(frame), frame.people[0]);
    }
    EXPECT_LT(errors.medianMm(), 40);
    EXPECT_GT(errors.shareWithin(100), 0.85);
}

INSTANTIATE_TEST_SUITE_P(, RegressionAtWidth, ::testing::Values(320, 640));

TEST(Regression, FollowsMovingPeopleOfAnyHeightWithEitherProvider)
{
    const Scene scene(CAMERA);
    // Both edits are applied to the same section, so this variant differs from the sample in its
    // provider and its scale.
    const std::vector<Edit> allTrees = {
        {R"("PredictType": "random_tree_choose")", R"("PredictType": "base")"},
        {R"("Scale": 0.5)", R"("Scale": 0.33)"}};
    for (const std::vector<Edit>& edits : {std::vector<Edit>(), allTrees}) {
        SamplePipeline sample(REGRESSION, edits);
        for (const float heightMm : {1500, 1900}) {
            // Both heights share a pipeline, so the second must not start from the record of the
            // first.
            sample.record().reset();
            JointErrors errors;
            for (int i = 0; i < 30; ++i) {
                // Dividing by 29 makes the last of the 30 frames reach t = 1. The record is kept
                // between frames here, so following is tested and not just finding.
                const scene::Frame frame = renderNoisy(scene, {dancer(i / 29.f, heightMm)}, i);
                errors.add(sample.process(frame), frame.people[0]);
            }
            EXPECT_LT(errors.medianMm(), 40) << heightMm;
            EXPECT_GT(errors.shareWithin(100), 0.95) << heightMm;
        }
    }
}

TEST(Regression, GivesInterleavedUsersWhatEachGetsAlone)
{
    constexpr int FRAMES = 24, RESTART = 12;
    const Scene scene(CAMERA);
    // `secondAlone` sees its first frame only at RESTART, which makes it the newcomer to compare
    // with.
    SamplePipeline together(REGRESSION), firstAlone(REGRESSION), secondAlone(REGRESSION);

    for (int i = 0; i < FRAMES; ++i) {
        SCOPED_TRACE(i);
        // Runs from 0 to 1 over frames 0 to 23. The second person gets 1 - t, so the two are in
        // different poses except around the middle.
        const float t = i / (FRAMES - 1.f);
        const scene::Frame frame = renderNoisy(
            scene, {dancer(t, 1900, {-700, 3200}), dancer(1 - t, 1450, {600, 2600})}, i);
        // The reset precedes this frame's processing, so user 2 is fresh in the very frame that
        // `secondAlone` sees first.
        if (i == RESTART)
            together.record(2).reset();

        expectSameJoints(together.process(frame, 1), firstAlone.process(frame, 1));
        // Up to frame 11 this result goes unchecked. It is there to give user 2 a past that might
        // disturb user 1.
        together.process(frame, 2);
        // Someone who starts anew is compared with a pipeline that has never seen anyone.
        if (i >= RESTART)
            expectSameJoints(together.record(2), secondAlone.process(frame, 2));
    }
}

/// Two people side by side who change between random poses over `frames` frames. With this seed
/// some of their joints come and go, which is when what is remembered of a user decides.
scene::Frame changingPair(const Scene& scene, int frame, int frames)
{
    // Seeding anew in each call draws the same four poses for each frame, so only `t` moves the
    // people.
    cv::RNG rng = scene::seededRng(7);
    std::array<std::array<Person, 2>, 2> poses;
    for (auto& [from, to] : poses) {
        from = scene::randomPerson(rng);
        to = scene::randomPerson(rng);
    }
    const float t = frame / (frames - 1.f);
    Person first = scene::interpolate(poses[0][0], poses[0][1], t);
    Person second = scene::interpolate(poses[1][0], poses[1][1], t);
    // Set after the interpolation, which would otherwise leave the people at their random places.
    // They stay 1400 mm apart sideways.
    first.position = {-700, 3000};
    second.position = {700, 2700};
    return renderNoisy(scene, {first, second}, frame);
}

TEST(Regression, KeepsNoTraceOfOneUserInAnotherNorOfAUserWhoStartsAnew)
{
    constexpr int FRAMES = 16, RESTART = 8;
    const Scene scene(CAMERA);
    // User 1 is checked against `firstAlone` in frames 0 to 7 and against `firstAnew`, unused
    // until then, in frames 8 to 15.
    SamplePipeline together(REGRESSION), firstAlone(REGRESSION), firstAnew(REGRESSION),
        secondAlone(REGRESSION);
    for (int i = 0; i < FRAMES; ++i) {
        SCOPED_TRACE(i);
        const scene::Frame frame = changingPair(scene, i, FRAMES);
        if (i == RESTART)
            together.record(1).reset();
        together.process(frame, 1);
        // Someone who starts anew is compared with a pipeline that has never seen anyone.
        expectSameJoints(together.record(1),
                         (i < RESTART ? firstAlone : firstAnew).process(frame, 1));
        // User 2 is not restarted, so this also shows that the reset of user 1's record leaves
        // user 2's past intact.
        expectSameJoints(together.process(frame, 2), secondAlone.process(frame, 2));
    }
}

TEST(Regression, ResetForgetsWhatItRememberedOfEveryUser)
{
    constexpr int FRAMES = 16, RESET = 8;
    const Scene scene(CAMERA);
    // Someone whose joints come and go as they change poses.
    cv::RNG rng = scene::seededRng(39);
    const Person from = scene::randomPerson(rng), to = scene::randomPerson(rng);
    // After the reset, the user's record is all that counts, as for a pipeline that never saw them.
    SamplePipeline reset(REGRESSION), resumed(REGRESSION);
    for (int i = 0; i < FRAMES; ++i) {
        SCOPED_TRACE(i);
        const scene::Frame frame =
            renderNoisy(scene, {scene::interpolate(from, to, i / (FRAMES - 1.f))}, i);
        if (i == RESET) {
            // The copy follows the reset, so both pipelines enter frame 8 with equal records. A
            // difference afterwards can only come from something the skeletonizer still remembers
            // of frames 0 to 7.
            reset.pipeline().skeletonizer->reset();
            resumed.record() = reset.record();
        }
        reset.process(frame);
        if (i >= RESET)
            expectSameJoints(reset.record(), resumed.process(frame));
    }
}

TEST(Regression, ABoneFoldedToNothingInTheLastFrameKeepsItsLength)
{
    const Scene scene(CAMERA);
    for (const uint64_t seed : {14, 15}) {
        SCOPED_TRACE(seed);
        cv::RNG rng = scene::seededRng(seed);
        const Person someone = scene::randomPerson(rng);
        SamplePipeline sample(REGRESSION);
        for (int i = 0; i < 3; ++i)
            sample.process(renderNoisy(scene, {someone}, i));

        // Shoulder and elbow B confidently on one point, as a filter might leave them.
        Skeleton& record = sample.record();
        // The fold matters only between joints that the record is confident of. If this fails, the
        // whole test ends, the second seed included.
        ASSERT_GT(
            std::min(record.confidences[Joint::SHOULDER_B], record.confidences[Joint::ELBOW_B]),
            0.7f);
        // Only the elbow moves, which gives the upper arm a length of 0 in the record that the
        // next frame starts from.
        record.positions[Joint::ELBOW_B] = record.positions[Joint::SHOULDER_B];
        const scene::Frame frame = renderNoisy(scene, {someone}, 3);
        sample.process(frame);
        // `record` refers to the entry that `process` has just updated. The person has not moved,
        // so the elbow must be back near its true place.
        for (const Joint joint : RECORD_JOINT) {
            if (record.confidences[joint] > 0.5f) {
                EXPECT_LT(cv::norm(record.positions[joint] - frame.people[0].joints[joint]), 100)
                    << joint;
            }
        }
    }
}

TEST(Regression, LosesEveryJointWithTheMaskAndRegainsThem)
{
    const Scene scene(CAMERA);
    SamplePipeline sample(REGRESSION);
    const scene::Frame frame = renderNoisy(scene, {dancer(0.5f)}, 0);
    scene::Frame vanished = frame;
    // Assigning a new matrix leaves the mask of `frame` alone. Writing zeros into the copied one
    // would change both, as copies of a cv::Mat share their pixels.
    vanished.people[0].mask = cv::Mat(CAMERA.size, CV_8U, cv::Scalar(0));

    for (int i = 0; i < 3; ++i)
        sample.process(frame);
    EXPECT_THAT(sample.process(vanished).confidences, Each(0));
    // Nothing is left where the user was, nor any motion that would carry a joint on.
    EXPECT_THAT(sample.record().rawPositions, Each(cv::Point3f()));
    EXPECT_THAT(sample.record().displacements, Each(cv::Point3f()));
    // A second empty frame, now through the overload that passes no user, starts from a record
    // that is already cleared.
    EXPECT_THAT(sample.process(frame.depth, vanished.people[0].mask).confidences, Each(0));

    // Ten frames let the user recover, and only the last of them is judged.
    for (int i = 0; i < 10; ++i)
        sample.process(frame);
    JointErrors errors;
    errors.add(sample.record(), frame.people[0]);
    EXPECT_GT(errors.shareWithin(100), 0.9) << errors;
}

TEST(Regression, MeasuresTheSameJointsWithoutAFilterAsWithOneThatPassesThemOn)
{
    const Scene scene(CAMERA);
    SamplePipeline withoutFilter(REGRESSION, {setting(R"("Filter": {})")}), passing(REGRESSION);
    const scene::Frame frame = renderNoisy(scene, {dancer(0.5f)}, 0);
    const Skeleton& measured = withoutFilter.process(frame);
    // Makes sure that something was measured, as two sets of zeros would also pass the comparison
    // below.
    EXPECT_GT(measured.rawPositions[WRIST_A].z, 0);
    EXPECT_EQ(measured.rawPositions, passing.process(frame).rawPositions);
}

} // namespace
} // namespace qel::config
