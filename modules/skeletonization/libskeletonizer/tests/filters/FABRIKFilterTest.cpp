/*
 * Checks the FABRIK filter, which fits a body model of fixed proportions to measured joints.
 * Synthetic poses are reshaped to MODEL at 1750 mm, so the lengths and height that the filter
 * should find are known. The fixture keeps one filter and one record per test, both of which carry
 * state from frame to frame; most tests first settle them on a steady pose and then disturb single
 * joints.
 */
#include "filters/FilterFixtures.h"

#include <limits>

namespace qel::skeletonization::skeletonizer {
namespace {

using utils::kinematics::isWithinDegrees;

constexpr Proportions MODEL{0.1224f, 0.1509f, 0.0505f, 0.0737f, 0.12f,  0.1678f,
                            0.1532f, 0.0626f, 0.075f,  0.2507f, 0.2358f};

Joints modelled(const Joints& joints)
{
    return reshaped(joints, MODEL, 1750);
}

class FABRIK : public ::testing::Test {
protected:
    // Hands out a reference and not a copy, so a later frame can change what it refers to.
    const Joints& feedFrame(const Joints& measured) { return feed(*_filter, _record, measured); }

    // Repeats a pose because the filter adapts its measures gradually: a single frame with wider
    // hips moves them by less than a fifth of the difference.
    void settleOn(const Joints& measured)
    {
        for (int frame = 0; frame < 30; ++frame)
            feedFrame(measured);
    }

    std::unique_ptr<FABRIKFilter> _filter = sampleFABRIKFilter();
    Skeleton _record = newRecord();
    const Joints _standing = modelled(jointsOf({{0, 2600}, 0, scene::standingPose()}));
};

// Feeds 70 walking frames with noise and compares the result with the noise-free joints. The
// errors are averaged from the first frame on, so the time that the filter takes to find the
// height counts as well.
TEST_F(FABRIK, FindsTheHeightAndSteadiesTheLimbsOfANoisyWalker)
{
    cv::RNG rng(2);
    std::vector<float> errors, measuredLengths, filteredLengths;
    for (int frame = 0; frame < 70; ++frame) {
        const Joints truth = modelled(walkingJoints(frame));
        const Joints measured = jittered(truth, 10, rng);
        const Joints& filtered = feedFrame(measured);
        for (int joint = 0; joint < JOINT_COUNT; ++joint) {
            if (isModelled(joint))
                errors.push_back(distance(filtered[joint], truth[joint]));
        }
        // One upper arm and one shin, both of constant length in the true walk, so any spread in
        // the sum is noise.
        const auto limbs = [](const Joints& joints) {
            return distance(joints[SHOULDER_A], joints[ELBOW_A]) +
                   distance(joints[KNEE_B], joints[ANKLE_B]);
        };
        measuredLengths.push_back(limbs(measured));
        filteredLengths.push_back(limbs(filtered));
    }

    const auto deviation = [](const std::vector<float>& values) {
        cv::Scalar mean, result;
        cv::meanStdDev(values, mean, result);
        return result[0];
    };
    EXPECT_NEAR(_record.height, 1750, 0.05 * 1750);
    EXPECT_NEAR(_record.boneLengths[HIP_A], 439, 15);
    EXPECT_LT(cv::mean(errors)[0], 30);
    // The spread of the filtered limb lengths must be less than half of the measured one.
    EXPECT_LT(deviation(filteredLengths), deviation(measuredLengths) / 2);
    EXPECT_GE(_record.quality, 0.5f);
}

// For each loss the filter gets one incomplete frame and then the complete pose again. The other
// modelled joints must keep some confidence and stay within 50 mm in both, which also makes the
// second frame the starting point of the next loss.
TEST_F(FABRIK, ALostJointDisturbsNoOtherOneThenOrOnItsReturn)
{
    const struct {
        float lowerMm;       ///< Below the camera a lost joint, at its height, is above the body.
        bool stillConfident; ///< The lost joint keeps the confidence of its last frame.
    } cases[] = {{0, false}, {1000, false}, {0, true}};
    for (const auto& [lowerMm, stillConfident] : cases) {
        SCOPED_TRACE(::testing::Message() << lowerMm << ' ' << stillConfident);
        _record = newRecord();
        Joints standing = _standing;
        for (cv::Point3f& joint : standing)
            joint.y -= lowerMm;
        settleOn(standing);
        // Every joint alone, and the two that place the collar point.
        std::vector<std::vector<Joint>> losses{{TORSO, COLLAR_A}};
        for (int joint = HEAD; joint < JOINT_COUNT; ++joint)
            losses.push_back({Joint(joint)});
        for (const std::vector<Joint>& lost : losses) {
            const auto isLost = [&](int joint) {
                return std::find(lost.begin(), lost.end(), joint) != lost.end();
            };
            Joints incomplete = standing;
            for (const Joint joint : lost)
                incomplete[joint] = {};
            for (const Joints& measured : {incomplete, standing}) {
                // The confidences are set by hand before each frame, because the filter lowers
                // them in the same record and a lost joint must be able to keep its old one.
                for (int joint = 0; joint < JOINT_COUNT; ++joint)
                    _record.confidences[joint] =
                        measured[joint].z > 0 || (stillConfident && isLost(joint)) ? 0.75f : 0;
                _filter->filter(_record, measured);
                for (int joint = 0; joint < JOINT_COUNT; ++joint) {
                    if (isModelled(joint) && !isLost(joint)) {
                        EXPECT_GT(_record.confidences[joint], 0)
                            << "joint " << joint << " after losing " << lost.front();
                        EXPECT_LT(distance(_record.positions[joint], standing[joint]), 50)
                            << "joint " << joint << " after losing " << lost.front();
                    }
                }
            }
        }
    }
}

// An orientation is right if it turns a bone's direction at rest into its direction in the
// filtered body. The bones are given as pairs of joints, with the arms at rest along x, positive
// for side A, and the legs along -y.
TEST_F(FABRIK, OrientationsTurnTheRestPoseOntoTheBody)
{
    scene::Person person{{0, 2600}, 30};
    person.pose.arms[scene::SIDE_A] = {60, 20, 0, 70};
    person.pose.legs[scene::SIDE_B].knee = 20;
    scene::Person pointing = person;
    // Arm B points almost at the camera, the case in which its direction in the image says least.
    pointing.pose.arms[scene::SIDE_B] = {0, 82, 0, 0};
    pointing.heading = 0;

    const struct {
        Joint joint, from, to;
        cv::Point3f atRest;
    } axes[] = {
        {TORSO, SHOULDER_B, SHOULDER_A, {1, 0, 0}},   {TORSO, TORSO, NECK, {0, 1, 0}},
        {COLLAR_B, COLLAR_B, SHOULDER_B, {-1, 0, 0}}, {SHOULDER_A, SHOULDER_A, ELBOW_A, {1, 0, 0}},
        {ELBOW_A, ELBOW_A, WRIST_A, {1, 0, 0}},       {ELBOW_B, ELBOW_B, WRIST_B, {-1, 0, 0}},
        {HIP_B, HIP_B, KNEE_B, {0, -1, 0}},           {KNEE_B, KNEE_B, ANKLE_B, {0, -1, 0}},
    };
    for (const scene::Person& pose : {person, pointing}) {
        settleOn(modelled(jointsOf(pose)));
        for (const auto& [joint, from, to, atRest] : axes) {
            EXPECT_TRUE(isWithinDegrees(_record.orientations[joint] * atRest,
                                        _record.positions[to] - _record.positions[from], 5))
                << joint;
        }
    }
}

TEST_F(FABRIK, TakesTheConfidenceFromImpossibleJoints)
{
    feedFrame(_standing);
    EXPECT_GT(_record.confidences[KNEE_A], 0) << "the trunk's box is flat until there is a height";

    // Each case moves one joint of a standing body to an impossible place and lists joints that
    // must lose their confidence. A knee in front of the torso takes its ankle along.
    const struct {
        Joint moved;
        cv::Point3f to;
        std::vector<Joint> doubted;
    } cases[] = {
        {KNEE_A, _standing[TORSO] + cv::Point3f(50, 0, -100), {KNEE_A, ANKLE_A}},
        {HEAD, _standing[NECK] + cv::Point3f(0, -100, -50), {HEAD}},
        {NECK, _standing[TORSO] + cv::Point3f(0, -50, -300), {NECK}},
        // The knee cannot be that far out; the shin that the solver keeps points elsewhere.
        {KNEE_A, _standing[KNEE_A] + cv::Point3f(600, 0, 0), {ANKLE_A}},
    };
    for (const auto& [moved, to, doubted] : cases) {
        // Settles again so that the previous case's misplaced joint has no effect on this one.
        settleOn(_standing);
        Joints measured = _standing;
        measured[moved] = to;
        feedFrame(measured);
        for (const Joint joint : doubted)
            EXPECT_EQ(_record.confidences[joint], 0) << joint;
        EXPECT_GT(_record.confidences[KNEE_B], 0);
    }

    // An arm that is measured down by an ankle.
    Joints stooping = _standing;
    // The joints from collar to hand have consecutive values, so the arm moves as a whole and
    // keeps its lengths. Its wrist ends up 100 mm beside ankle A, and that ankle loses its
    // confidence while ankle B does not.
    for (int joint = COLLAR_A; joint <= HAND_A; ++joint)
        stooping[joint] += _standing[ANKLE_A] - _standing[WRIST_A] + cv::Point3f(100, 0, 0);
    feedFrame(stooping);
    EXPECT_EQ(_record.confidences[ANKLE_A], 0);
    EXPECT_GT(_record.confidences[ANKLE_B], 0);
}

// No frame has been fed yet, so the lengths can come only from the model at its initial height.
TEST_F(FABRIK, GivesCandidatePointsTheModelsLengthsEvenBeforeTheFirstFrame)
{
    const std::vector<cv::Point3f> candidates{
        {200, 400, 2500}, {250, 200, 2500}, {300, 100, 2300}, {300, 100, 2150}, {1, 1, 1}};
    const std::vector<cv::Point3f> solved = _filter->filterPoints(_record, 0, candidates);
    // The first point is the root of the chain and must not move. The elbow candidate is about 206
    // mm away from it and is pushed out to 294 mm, and the next distance grows from about 229 to
    // 268 mm, while the fourth point stays within 5 mm of its candidate. The fifth comes back as
    // the origin.
    EXPECT_EQ(solved[0], candidates[0]);
    EXPECT_NEAR(distance(solved[0], solved[1]), 294, 0.1);
    EXPECT_NEAR(distance(solved[1], solved[2]), 268, 0.1);
    EXPECT_LT(distance(solved[3], candidates[3]), 5);
    EXPECT_EQ(solved[4], cv::Point3f());

    // The model has chains 0 to 4.
    for (const unsigned missing : {5u, 1000u, std::numeric_limits<unsigned>::max()})
        EXPECT_EQ(_filter->filterPoints(_record, missing, candidates), candidates) << missing;
    // A chain cannot be solved from one point, which is returned as it is; at() also catches an
    // empty result.
    EXPECT_EQ(_filter->filterPoints(_record, 0, {candidates[0]}).at(0), candidates[0]);
}

TEST_F(FABRIK, GivesBothSidesOfTheBodyTheSameMeasures)
{
    // Forearm A and hip A measured longer than their twins on side B.
    Joints measured = _standing;
    // Hand and fingertip move along with the wrist, so the forearm alone grows, by 8 % or about 21
    // mm. The tolerance of 3 mm below therefore tells the two forearms apart.
    for (const Joint joint : {WRIST_A, HAND_A, FINGERTIP_A})
        measured[joint] += 0.08f * (_standing[WRIST_A] - _standing[ELBOW_A]);
    // The whole leg shifts with the hip, which leaves thigh and shin at their lengths and changes
    // only the distance from the waist.
    for (const Joint joint : {HIP_A, KNEE_A, ANKLE_A, FOOT_A})
        measured[joint] += 0.15f * (_standing[HIP_A] - _standing[WAIST]);
    settleOn(measured);

    // The longer of the forearms, and the shorter of the hips, which lies closer to the model's.
    EXPECT_NEAR(_record.boneLengths[ELBOW_A], distance(measured[ELBOW_A], measured[WRIST_A]), 3);
    EXPECT_FLOAT_EQ(_record.boneLengths[ELBOW_B], _record.boneLengths[ELBOW_A]);
    const Joints& filtered = _record.positions;
    EXPECT_NEAR(distance(filtered[WAIST], filtered[HIP_A]),
                distance(_standing[WAIST], _standing[HIP_A]), 3);
    EXPECT_NEAR(distance(filtered[WAIST], filtered[HIP_A]),
                distance(filtered[WAIST], filtered[HIP_B]), 0.5);
}

TEST_F(FABRIK, WidensTheHipsSlowlyAndKeepsThemBelowTheWaist)
{
    settleOn(_standing);
    const auto width = [](const Joints& joints) { return distance(joints[WAIST], joints[HIP_A]); };
    const float settled = width(_record.positions);

    Joints wide = _standing;
    for (const Joint hip : {HIP_A, HIP_B}) {
        // Hip, knee, ankle and foot have consecutive values, so the loop carries the whole leg
        // along.
        for (int joint = hip; joint <= hip + 3; ++joint)
            wide[joint] += 0.15f * (_standing[hip] - _standing[WAIST]);
    }
    feedFrame(wide);
    EXPECT_GT(width(_record.positions), settled);
    // One frame may cover less than a fifth of the way to the measured width.
    EXPECT_LT(width(_record.positions) - settled, 0.2 * (width(wide) - settled));

    settleOn(_standing);
    Joints raised = _standing;
    // Mirrors the hip's height about the waist: a hip 80 mm below it is now measured 80 mm above.
    raised[HIP_A].y = 2 * _standing[WAIST].y - _standing[HIP_A].y;
    feedFrame(raised);
    EXPECT_LT(_record.positions[HIP_A].y, _record.positions[WAIST].y - 50);
}

TEST(FABRIKFilter, RefusesAModelThatIsNotHuman)
{
    // A default-constructed model must be refused in the constructor, before a frame can reach it.
    EXPECT_THROW(FABRIKFilter(utils::kinematics::FABRIKSkeleton(), false), std::invalid_argument);
}

TEST_F(FABRIK, AlignsThePalmsWithTheForearmsOnRequest)
{
    // Replaces the fixture's filter, so the new one starts without any history.
    _filter = sampleFABRIKFilter(true);
    Joints measured = _standing;
    // The measured hand sticks out towards the camera. The filtered one must instead extend the
    // forearm by a fifth of its length, about 54 mm for a forearm of 268 mm.
    measured[HAND_B] = measured[WRIST_B] + cv::Point3f(0, 0, -110);
    const Joints& filtered = feedFrame(measured);
    EXPECT_LT(distance(filtered[HAND_B],
                       filtered[WRIST_B] + 0.2f * (filtered[WRIST_B] - filtered[ELBOW_B])),
              0.01);

    // Without a forearm the hand stays where it was measured.
    for (const Joint lost : {ELBOW_B, WRIST_B})
        EXPECT_LT(distance(feedFrame(without(measured, lost))[HAND_B], measured[HAND_B]), 1)
            << lost;
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
