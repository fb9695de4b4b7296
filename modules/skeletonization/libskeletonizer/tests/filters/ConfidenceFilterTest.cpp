/*
 * Checks how ConfidenceFilter replaces or distrusts doubtful joints of synthetic bodies.
 * corrected() prepares a record as if an earlier filter had passed the measurement through, marks
 * some joints as weak and runs a fresh filter once; the tests then compare positions, confidences
 * and orientations with the measurement.
 */
#include "filters/ConfidenceFilter.h"
#include "filters/FilterFixtures.h"

namespace qel::skeletonization::skeletonizer {
namespace {

/// The record that the filter leaves behind another one, which passed `measured` through.
Skeleton corrected(const Joints& measured, const std::vector<Joint>& weak,
                   Skeleton record = newRecord())
{
    // The record comes by value, so callers can preset bone lengths or flags, while positions and
    // confidences are overwritten here. A joint at 0.5 still counts as confident: knee B keeps
    // that value in the first test.
    record.positions = measured;
    record.confidences.assign(JOINT_COUNT, 0.5f);
    for (const Joint joint : weak)
        record.confidences[joint] = 0.2f;
    ConfidenceFilter(0.5f, true).filter(record, measured);
    return record;
}

TEST(ConfidenceFilter, HangsALimbFromItsLastConfidentJoint)
{
    const Joints measured = jointsOf({{0, 2600}, 0, scene::tPose()});
    Skeleton record = newRecord();
    // A bone's length is stored under its upper joint, so this is the thigh. It takes precedence
    // over the measured distance from hip to knee.
    record.boneLengths[HIP_A] = 400;
    record = corrected(measured, {KNEE_A, ELBOW_A, HAND_B}, record);

    // Within a limb the parent has the preceding enum value. The parent's corrected position is
    // used, so the ankle is expected below the moved knee and not below the measured one.
    const auto expectBelow = [&](Joint joint, float length) {
        EXPECT_LT(distance(record.positions[joint],
                           record.positions[joint - 1] - cv::Point3f(0, length, 0)),
                  0.01)
            << joint;
        EXPECT_EQ(record.confidences[joint], 0) << joint;
    };
    expectBelow(KNEE_A, 400);
    // Ankle, wrist and hand A were confident themselves; they are hung because a joint above them
    // is weak.
    for (const Joint joint : {ANKLE_A, ELBOW_A, WRIST_A, HAND_A})
        expectBelow(joint, distance(measured[joint], measured[joint - 1]));
    // At rest arm A lies along +x, so its orientation must turn that axis to point straight down.
    for (const Joint joint : {SHOULDER_A, HAND_A})
        EXPECT_LT(cv::norm(record.orientations[joint] * cv::Vec3f(1, 0, 0) - cv::Vec3f(0, -1, 0)),
                  1e-5);

    EXPECT_LT(distance(record.positions[HAND_B], measured[HAND_B]), 0.1)
        << "in line with the forearm";
    EXPECT_EQ(record.positions[KNEE_B], measured[KNEE_B]);
    EXPECT_EQ(record.confidences[KNEE_B], 0.5f);
}

TEST(ConfidenceFilter, TrustsAnArmThatPointsAtTheCameraButNotALostOne)
{
    scene::Person person;
    person.pose.arms[scene::SIDE_B] = {0, 90, 0, 0};
    const Joints pointing = jointsOf(person);
    const Skeleton trusted = corrected(pointing, {WRIST_B});
    EXPECT_EQ(trusted.positions, pointing);
    // The weak wrist goes from 0.2 up to 0.75 instead of being hung below the elbow.
    EXPECT_EQ(trusted.confidences[WRIST_B], 0.75f);

    const Skeleton lost = corrected(without(pointing, WRIST_B), {WRIST_B});
    EXPECT_EQ(lost.confidences[WRIST_B], 0);
    EXPECT_EQ(lost.positions[WRIST_B], pointing[ELBOW_B]) << "nothing tells the forearm's length";
}

TEST(ConfidenceFilter, DoubtsTheFarArmOfAHalfTurnedBody)
{
    const struct {
        const char* what;
        float heading;
        float wristOutwardsMm;
        bool flagged, doubted;
    } cases[] = {
        {"bent inwards", 40, -150, false, false},
        {"bent backwards", 40, 150, false, true},
        {"flagged as crossed", 40, -150, true, true},
        {"hardly turned", 10, 150, true, false},
    };
    for (const scene::Side side : scene::SIDES) {
        for (const auto& [what, heading, wristOutwardsMm, flagged, doubted] : cases) {
            const float outwards = side == scene::SIDE_A ? 1 : -1;
            const Joint elbow = scene::onSide(side, ELBOW_A);
            const Joint otherElbow = elbow == ELBOW_A ? ELBOW_B : ELBOW_A;
            // The heading is mirrored with the side, so that the tested arm is the one turned away
            // from the camera in both passes.
            Joints joints = jointsOf({{0, 2600}, outwards * heading});
            joints[elbow] = joints[elbow - 1] + cv::Point3f(0, -100, -250);
            joints[elbow + 1] = joints[elbow] + cv::Point3f(outwards * wristOutwardsMm, 0, -200);
            // Brings the other elbow across the body's middle to the tested side, where it must
            // still keep its confidence.
            joints[otherElbow].x = outwards * 50;

            Skeleton record = newRecord();
            // The flag sits on the wrist, but the confidence checked below is the elbow's.
            record.jointFlags[elbow + 1] = flagged;
            record = corrected(joints, {}, record);
            EXPECT_EQ(record.confidences[elbow] == 0, doubted) << what << ", side " << side;
            EXPECT_GT(record.confidences[otherElbow], 0) << what << ", side " << side;
        }
    }
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
