/*
 * Tests the Euler angle conversions, the posing of single bones and the loading of a skeleton with
 * its limits. Several tests load the sample model through loadModel, the limit cases build a lone
 * bone, and the loader cases put files into temporary directories. Rotations are given in degrees
 * through turn and, except in one check of the angles themselves, compared by the angle between
 * them, so that different triples for one rotation count as equal.
 */
#include "io/Text.h"
#include "kinematics/Points.h"
#include "kinematics/SkeletonLoaders.h"
#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

namespace qel::utils::kinematics {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Bones of the sample model.
constexpr int SKULL = 4, UPPER_ARM_A = 7, FOREARM_A = 8, PALM_A = 9;

Eigen::Quaternionf turn(const Eigen::Vector3f& degrees)
{
    return fromEulerAngles(degrees / DEGREES_PER_RADIAN);
}

// The directory must end in a separator, as the file names are simply appended. Damage shows as an
// exception, from the constructor or from load.
Skeleton loadModel(const std::string& directory = testing::dataDirectory())
{
    Skeleton model;
    XMLSkeletonLoader(directory + "kinematic_model.xml", directory + "kinematic_limits.xml")
        .load(&model);
    return model;
}

TEST(EulerAngles, KeepTheirSignsAndSurviveGimbalLock)
{
    // With the middle angle strictly between -90 and 90 degrees, the triple has to come back as it
    // went in.
    const Eigen::Vector3f angles(-5, 20, -170);
    EXPECT_LT((toEulerAngles(turn(angles)) * DEGREES_PER_RADIAN - angles).norm(), 1e-3);
    // Here only the rotations can be compared. At 90 degrees many triples describe the same one,
    // and (10, 140, 20) comes back as (-170, 40, -160), since the middle angle is returned between
    // -90 and 90.
    for (const auto& rotation : {turn({30, 90, -50}), turn({-120, -90, 10}), turn({10, 140, 20})})
        EXPECT_LT(fromEulerAngles(toEulerAngles(rotation)).angularDistance(rotation), 1e-3);
}

TEST(Bone, LimitsCutEachAngleAroundTheRestPose)
{
    const struct {
        Eigen::Vector3f rest, wanted, expected;
    } cases[] = {
        {{0, 0, 0}, {-5, 10, -20}, {-5, 10, -20}},
        {{0, 0, 0}, {-60, 10, 80}, {-45, 10, 45}},
        {{0, 0, 170}, {0, 0, -160}, {0, 0, -160}}, // Across the wrap at 180 degrees,
        {{0, 0, 170}, {0, 0, -100}, {0, 0, -145}},
        {{0, 80, 0}, {10, 110, 0}, {10, 110, 0}}, // and across the pole.
    };
    // From a rest of 170 degrees, -160 is a turn by 30 and passes, while -100 is a turn by 90 and
    // stops at 170 + 45 = 215, which is -145. Y has no limit and must come through the cut
    // unchanged.
    for (const auto& [rest, wanted, expected] : cases) {
        SCOPED_TRACE(wanted.transpose());
        Bone bone;
        bone.setRestRotation(turn(rest));
        bone.setLimitEnabledX(true);
        bone.setLimitEnabledZ(true);
        bone.setMinX(-CV_PI / 4);
        bone.setMaxX(CV_PI / 4);
        bone.setMinZ(-CV_PI / 4);
        bone.setMaxZ(CV_PI / 4);
        bone.setRotation(turn(wanted));
        EXPECT_LT(bone.getRotation().angularDistance(turn(expected)), 1e-3);
    }
}

TEST(Bone, IsPlacedAndTurnedInAnyFrame)
{
    const Skeleton model = loadModel();
    Bone& forearm = *model.getBone(FOREARM_A);
    // If the global rotation were the identity, the two products below would be equal and the two
    // spaces could not be told apart.
    forearm.setRotation(turn({20, 30, 40}));
    const Eigen::Quaternionf extra = turn({-10, 50, 5});

    Eigen::Quaternionf before = forearm.getGlobalRotation();
    forearm.rotate(extra, Bone::Space::WORLD);
    EXPECT_LT(forearm.getGlobalRotation().angularDistance(extra * before), 1e-3);
    before = forearm.getGlobalRotation();
    forearm.rotate(extra, Bone::Space::LOCAL);
    EXPECT_LT(forearm.getGlobalRotation().angularDistance(before * extra), 1e-3);

    forearm.setGlobalPosition(1, 2, 3);
    EXPECT_LT(distance(forearm.getGlobalPosition(), {1, 2, 3}), 1e-3);
    // The palm hangs on the forearm and moves with it, so in the forearm's own frame it keeps its
    // offset of 280 mm.
    const cv::Point3f tip = model.getBone(PALM_A)->getGlobalPosition();
    EXPECT_LT(distance(forearm.worldToLocal(tip), {0, 280, 0}), 1e-2);
}

TEST(Bone, ReachesOnlyForWhatIsOutOfReach)
{
    const Skeleton model = loadModel();
    Bone& wrist = *model.getBone(PALM_A);
    const cv::Point3f shoulder = model.getBone(UPPER_ARM_A)->getGlobalPosition();
    const cv::Point3f atRest = wrist.getGlobalPosition();
    const float reach = distance(shoulder, atRest);
    EXPECT_NEAR(atRest.x - shoulder.x, reach, 0.01) << "arm A rests along +x";

    // This target is one millimetre short of the full reach, though in quite another direction,
    // and the wrist must not move at all.
    wrist.reachTo(shoulder + cv::Point3f(0, 0, 1 - reach));
    EXPECT_EQ(wrist.getGlobalPosition(), atRest);
    wrist.reachTo(shoulder + cv::Point3f(0, 0, -1000));
    EXPECT_LT(distance(wrist.getGlobalPosition(), shoulder + cv::Point3f(0, 0, -reach)), 0.1);
}

TEST(SkeletonLoader, AppliesTheLimitsFileIfThereIsOne)
{
    const testing::TemporaryDirectory bare;
    bare.write("kinematic_model.xml",
               *io::readFile(testing::dataDirectory() + "kinematic_model.xml"));

    // Both runs ask for -80 degrees, and only the limits file turns that into -50.
    for (const auto& [directory, degrees] :
         {std::pair(testing::dataDirectory(), -50.0f), {bare.path(), -80.0f}}) {
        const Skeleton model = loadModel(directory);
        model.getBone(SKULL)->setRotation(turn({0, 0, -80}));
        EXPECT_LT(model.getBone(SKULL)->getRotation().angularDistance(turn({0, 0, degrees})), 1e-3);
    }
}

TEST(SkeletonLoader, RefusesDamagedFilesByName)
{
    // With these 256 bones on top of its own, the file exceeds the limit. Their ids from 100 up do
    // not matter, as the count is checked first.
    std::string crowd = "<bones>";
    for (int extra = 0; extra < 256; ++extra) {
        crowd += R"(<bone id=")" + std::to_string(100 + extra) + R"(" name="extra)" +
                 std::to_string(extra) + R"("><position x="0" y="0" z="0"/>)" +
                 R"(<rotation angle="0"><axis x="0" y="0" z="1"/></rotation></bone>)";
    }
    const struct {
        std::string file, from, to, complaint;
    } cases[] = {
        {"kinematic_model.xml", R"(id="3")", R"(id="2")", "taken"},
        {"kinematic_model.xml", R"(id="3")", R"(id="-1")", "out of range"},
        {"kinematic_model.xml", R"(parent="skull")", R"(parent="tail")", "names no bone"},
        {"kinematic_model.xml", R"(parent="abdomen")", R"(parent="head")", "one tree"},
        {"kinematic_model.xml", R"(bone="abdomen")", R"(bone="pelvis")", "is the root"},
        {"kinematic_model.xml", R"(y="175")", R"(y="1e30")", "too large"},
        {"kinematic_model.xml", "<bones>", crowd, "256"},
        {"kinematic_limits.xml", R"(id="2")", R"(id="24")", "24"},
        {"kinematic_limits.xml", R"(enable="true")", R"(enable="")", "enable"},
        {"kinematic_limits.xml", "</bone>", "", "Error"},
    };
    for (const auto& broken : cases) {
        const testing::TemporaryDirectory directory;
        // The other files stay intact, so the complaint can only stem from the altered one.
        directory.linkFilesOf(testing::dataDirectory());
        directory.write(broken.file,
                        testing::replaced(*io::readFile(directory.path() + broken.file),
                                          broken.from, broken.to));
        EXPECT_THAT(testing::errorOf([&] { loadModel(directory.path()); }),
                    AllOf(HasSubstr(broken.file), HasSubstr(broken.complaint)));
    }
}

} // namespace
} // namespace qel::utils::kinematics
