/*
 * Checks two finders that turn the joint positions of a skeleton into a rotation matrix for each
 * joint. The rotations are applied to reference directions and compared with the segments they
 * should point along, and those of the trunk are compared with the rotation known from the scene.
 * The last test covers joints that are lost, coincide or lie on one line, where a direction or a
 * plane cannot be found.
 */
#include "orientation/OrientationFinders.h"
#include "filters/FilterFixtures.h"

namespace qel::skeletonization::skeletonizer {
namespace {

// Fills in positions only; the confidences stay as the reset left them. Finder and record are new
// in each call, so nothing carries over from one figure to the next.
template <typename Finder>
std::vector<cv::Matx33f> orientationsOf(const Joints& joints)
{
    Skeleton record = newRecord();
    record.positions = joints;
    Finder().find(&record);
    return record.orientations;
}

double degreesBetween(const cv::Matx33f& a, const cv::Matx33f& b)
{
    // The trace of a rotation is 1 plus twice the cosine of its angle. Equal matrices give a trace
    // of 3 and 0 degrees, and a quarter turn gives a trace of 1 and 90 degrees.
    return utils::kinematics::acosDegrees((cv::trace(a.t() * b) - 1) / 2);
}

TEST(OrientationFinders, TurnTheirReferencesOntoTheSegments)
{
    const cv::Point3f up(0, 1, 0), sideA(1, 0, 0);
    const struct {
        Joint start, end;
        cv::Point3f inTPose;
    } segments[] = {
        {NECK, HEAD, up},           {SHOULDER_A, ELBOW_A, sideA},
        {ELBOW_A, WRIST_A, sideA},  {SHOULDER_B, ELBOW_B, -sideA},
        {ELBOW_B, WRIST_B, -sideA}, {HIP_A, KNEE_A, -up},
        {KNEE_A, ANKLE_A, -up},     {HIP_B, KNEE_B, -up},
        {KNEE_B, ANKLE_B, -up},
    };

    cv::RNG rng(4);
    // Limbs that hang straight down, or nearly so, are the opposite of "up": the hardest case.
    std::vector<Joints> figures{jointsOf({{0, 2600}, 0, scene::standingPose(0)}),
                                jointsOf({{0, 2600}, 0, scene::standingPose(0.3f)})};
    while (figures.size() < 30)
        figures.push_back(jointsOf(scene::randomPerson(rng)));

    for (const Joints& joints : figures) {
        const auto tPose = orientationsOf<TPoseOrientationFinder>(joints);
        const auto globalUp = orientationsOf<GlobalUpOrientationFinder>(joints);
        for (const auto& [start, end, inTPose] : segments) {
            const cv::Point3f truth = utils::kinematics::unit(joints[end] - joints[start]);
            // The orientation of a segment is stored at its start joint. One finder starts from
            // the T-pose, with arms sideways and legs down; the other turns "up" onto every
            // segment.
            EXPECT_LT(distance(tPose[start] * inTPose, truth), 1e-3) << start;
            EXPECT_LT(distance(globalUp[start] * up, truth), 1e-3) << start;
            // Mapping one direction correctly does not make a matrix a rotation. This also rules
            // out stretched or slanting axes.
            EXPECT_LT(cv::norm(globalUp[start] * globalUp[start].t() - cv::Matx33f::eye()), 1e-4);
        }
    }
}

TEST(OrientationFinders, FollowTheTrunkEitherWayAndNeverFlipIt)
{
    for (const auto& [heading, forward, sideways] : {std::array<float, 3>{45, 0, 0},
                                                     {-45, 0, 0},
                                                     {0, 15, 0},
                                                     {0, -15, 0},
                                                     {0, 0, 15},
                                                     {0, 0, -15}}) {
        scene::Person person{{0, 2600}, heading};
        person.pose.pelvis = {forward, sideways};
        const scene::Figure figure = scene::figureOf(person, scene::Camera());
        const auto found = orientationsOf<TPoseOrientationFinder>(figure.joints);
        // Both joints are held to the rotation of the chest, as the trunk turns and leans as one
        // piece.
        for (const Joint joint : {TORSO, WAIST}) {
            EXPECT_LT(degreesBetween(found[joint], figure.bone(scene::Bone::CHEST).rotation), 1)
                << heading << ' ' << forward << ' ' << sideways;
        }
    }

    cv::RNG rng(5);
    for (int frame = 0; frame < 200; ++frame) {
        const auto found = orientationsOf<TPoseOrientationFinder>(jittered(jointsOf({}), 5, rng));
        // The figure without noise has an upright, unturned trunk, so the angle to the identity is
        // the error itself. A flipped trunk would be far beyond 8 degrees.
        ASSERT_LT(degreesBetween(found[TORSO], cv::Matx33f::eye()), 8);
    }
}

TEST(OrientationFinders, GiveTheIdentityWhereJointsAreLostOrCoincide)
{
    Joints joints = without(without(jointsOf({{0, 2600}, 30}), ELBOW_A), NECK);
    // The hip's segment now has no length. The lost elbow spoils two segments, the one that ends
    // there and the one that starts there, so SHOULDER_A is expected to give the identity as well.
    joints[KNEE_B] = joints[HIP_B];
    const auto found = orientationsOf<GlobalUpOrientationFinder>(joints);
    for (const Joint joint : {NECK, SHOULDER_A, ELBOW_A, HIP_B})
        EXPECT_EQ(found[joint], cv::Matx33f::eye()) << joint;

    // With two corners of the trunk in one place its plane has no normal: no turn, only the
    // spine's lean, which is none for an upright figure.
    Joints turned = jointsOf({{0, 2600}, 30});
    turned[SHOULDER_B] = turned[SHOULDER_A];
    turned[HIP_B] = turned[HIP_A];
    const auto trunk = orientationsOf<TPoseOrientationFinder>(turned);
    for (const Joint joint : {TORSO, WAIST})
        EXPECT_LT(degreesBetween(trunk[joint], cv::Matx33f::eye()), 1) << joint;

    // All joints stand on one vertical line, 10 mm apart, so no plane can be laid through the
    // trunk. A determinant of 1 excludes collapsed and mirrored matrices, and values that are not
    // numbers.
    for (int joint = 0; joint < JOINT_COUNT; ++joint)
        joints[joint] = {0, 10.0f * joint, 2000};
    for (const cv::Matx33f& collinear : orientationsOf<TPoseOrientationFinder>(joints))
        EXPECT_NEAR(cv::determinant(collinear), 1, 1e-4);
}

} // namespace
} // namespace qel::skeletonization::skeletonizer
