/*
 * Checks how the skeleton file is read and which files are refused. The broken files are the
 * sample model's text with one spot changed, written to a temporary directory and loaded from
 * there. The loader judges whether the bones form a sound tree, while the framework asks later for
 * the bones that the fit works with, so a small tree can pass the first and fail the second.
 */
#include "io/Text.h"
#include "poseoptimization/ModelFixture.h"
#include "poseoptimization/PoseOptimizationFramework.h"
#include "testing/Errors.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace qel::skeletonization::skeletonizer::poseoptimization {
namespace {

using ::testing::HasSubstr;

std::string modelText()
{
    return utils::io::readFile(modelPath()).value();
}

TEST(PoseModel, StandsInItsRestPoseWithTheFileLengths)
{
    const auto model = loadModel();
    ASSERT_EQ(model->getBoneCount(), MODEL_BONE_COUNT);
    EXPECT_EQ(model->getHeight(), 1760);
    const auto at = [&](BoneId bone) { return model->getBone(bone)->getPosition(); };
    // A bone's position is where it starts, so the skull stands at the end of the 271 and 106
    // below it, without a length of its own.
    EXPECT_LT((at(SKULL) - Eigen::Vector3d(0, 271 + 106, 0)).norm(), 1e-9);
    EXPECT_LT((at(PALM_B) - Eigen::Vector3d(-163 - 258 - 249, 271, 0)).norm(), 1e-9);
    EXPECT_LT((at(LEG_END_A) - Eigen::Vector3d(110, -195 - 842, 0)).norm(), 1e-9);

    // The root's scale enlarges everything below it, but leaves the root where it is.
    Bone& root = *model->getBone(ROOT);
    root.setOffset(10, 20, 2000);
    root.setScale(2);
    // Carries the new offset and scale down to the other bones. The skull ends up at y = 20 + 2 *
    // 377 = 774.
    model->updateTransforms();
    EXPECT_LT((at(ROOT) - Eigen::Vector3d(10, 20, 2000)).norm(), 1e-9);
    EXPECT_LT((at(SKULL) - Eigen::Vector3d(10, 20 + 2 * 377, 2000)).norm(), 1e-9);

    // Afterwards the positions are right without another `updateTransforms`.
    model->reset();
    EXPECT_LT((at(SKULL) - Eigen::Vector3d(0, 377, 0)).norm(), 1e-9);
    EXPECT_EQ(model->getHeight(), Skeleton::DEFAULT_HEIGHT);
}

TEST(PoseModel, ReadsItsFileOnce)
{
    const testing::TemporaryDirectory directory;
    const std::string path = directory.write("model.xml", modelText());
    XMLSkeletonLoader loader(path);
    Skeleton first, second;
    loader.load(first);
    // With the file gone, the second load can succeed only from what the loader has kept.
    std::filesystem::remove(path);
    loader.load(second);
    EXPECT_EQ(second.getBoneCount(), MODEL_BONE_COUNT);
}

TEST(PoseModel, RefusesAFileThatIsNoTreeOfBones)
{
    const testing::TemporaryDirectory directory;
    // 257 bones in all, one more than any file may have, though each of them hangs from the root.
    std::string tooMany;
    // The new ids go on from the last one in the file without a gap, so that the count is the one
    // thing wrong.
    for (int id = MODEL_BONE_COUNT; id <= 256; ++id) {
        tooMany += "<bone name=\"extra_" + std::to_string(id) + "\" id=\"" + std::to_string(id) +
                   R"(" length="10"><rotation angle="0"><axis x="0" y="0" z="1"/></rotation>)"
                   R"(<direction x="0" y="1" z="0"/></bone>)";
    }
    // Puts back the closing tag that this text replaces.
    tooMany += "</bones>";
    for (const auto& [from, to] : {
             // A loop through the spine, which would never end a walk down the tree.
             std::pair{R"(bone="upper_spine" parent="root")",
                       R"(bone="upper_spine" parent="skull")"},
             {R"(bone="skull" parent="neck_base")", R"(bone="skull" parent="skull")"},
             {"<hierarchy>", R"(<hierarchy><boneparent bone="root" parent="shin_b"/>)"},
             // No loop in the links, but the root below a bone that the root would carry.
             {R"(bone="leg_end_b" parent="shin_b")", R"(bone="root" parent="leg_end_b")"},
             // Ids that are not 0 to n - 1 once the repeated name has been dropped.
             {R"(name="head_end")", R"(name="skull")"},
             {R"(id="23")", R"(id="24")"},
             {R"(id="23")", R"(id="22")"},
             {R"(bone="leg_end_b")", R"(bone="nobody")"},
             {R"(length="421")", R"(length="inf")"},
             {R"(<direction x="0" y="-1" z="0"/>)", ""},
             {"</bones>", tooMany.c_str()},
         }) {
        // Clipped, because the text of the last case holds more than two hundred bones.
        SCOPED_TRACE(std::string(to).substr(0, 100));
        const std::string path =
            directory.write("model.xml", testing::replaced(modelText(), from, to));
        Skeleton model;
        EXPECT_THAT(testing::errorOf([&] { XMLSkeletonLoader(path).load(model); }),
                    HasSubstr(path));
        // A refused file leaves the skeleton empty, not half built.
        EXPECT_EQ(model.getBoneCount(), 0);
    }

    // Every length can be read, but the thigh then ends a kilometre below the root.
    const std::string path = directory.write(
        "far.xml", testing::replaced(modelText(), R"(length="421")", R"(length="999999")"));
    Skeleton model;
    EXPECT_THAT(testing::errorOf([&] { XMLSkeletonLoader(path).load(model); }), HasSubstr(path));
}

TEST(PoseModel, HangsABoneWithAnUnknownParentFromNothing)
{
    const testing::TemporaryDirectory directory;
    const std::string path = directory.write(
        "model.xml", testing::replaced(modelText(), R"(bone="leg_end_b" parent="shin_b")",
                                       R"(bone="leg_end_b" parent="nobody")"));
    Skeleton model;
    XMLSkeletonLoader(path).load(model);
    ASSERT_EQ(model.getBoneCount(), MODEL_BONE_COUNT);
    // An unknown parent is no error, unlike the unknown bone in the test above: the bone hangs
    // from the root instead.
    EXPECT_EQ(model.getBone(LEG_END_B)->getParent(), model.getBone(ROOT));
    EXPECT_EQ(model.getBone(SHIN_B)->getChildCount(), 0);
}

TEST(PoseModel, MustHaveTheBonesThatTheFitKnows)
{
    const testing::TemporaryDirectory directory;
    FrameworkSettings settings;
    settings.skeletonPath = directory.write("model.xml", R"(<skeleton>
        <bones><bone name="root" id="0" length="0">
            <rotation angle="0"><axis x="0" y="0" z="1"/></rotation><direction x="0" y="1" z="0"/>
        </bone></bones><hierarchy/></skeleton>)");
    Skeleton model;
    // A root alone is a proper tree, so the loader takes it. The framework refuses it for lack of
    // the other bones and names the file in its message.
    XMLSkeletonLoader(settings.skeletonPath).load(model);
    EXPECT_EQ(model.getBoneCount(), 1);
    EXPECT_THAT(testing::errorOf([&] { PoseFrameworkMaps(settings, 1); }),
                HasSubstr(settings.skeletonPath));
}

} // namespace
} // namespace qel::skeletonization::skeletonizer::poseoptimization
