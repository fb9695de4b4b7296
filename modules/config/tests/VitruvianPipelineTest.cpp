/*
 * Builds the "Vitruvian" skeletonizer from the sample's JSON configuration or from XML and checks
 * both its fits and its refusals. Fits are compared with rendered figures, shortened at head and
 * ankles to the model's proportions, or with the fits of another pipeline or user. The loading
 * tests swap sample files for altered copies or change a setting, then expect an exception.
 * Details of a refusal may go to std::cerr rather than into the exception, so the stream is
 * captured before the pipeline is built.
 */
#include "SamplePipeline.h"
#include "testing/Bytes.h"
#include "testing/Errors.h"

#include <gmock/gmock.h>

#include <cstring>
#include <iostream>
#include <sstream>

namespace qel::config {
namespace {

using ::testing::AllOf;
using testing::bytesOf;
using ::testing::HasSubstr;
using testing::replaced;
using ::testing::StartsWith;

// The joints that a successful fit reports with confidence 1. The others keep confidence 0, so
// they are left out of the accuracy figures.
const std::vector<Joint> MEASURED{
    Joint::HEAD,       Joint::NECK,    Joint::TORSO,   Joint::WAIST,
    Joint::SHOULDER_A, Joint::ELBOW_A, Joint::WRIST_A, Joint::SHOULDER_B,
    Joint::ELBOW_B,    Joint::WRIST_B, Joint::HIP_A,   Joint::KNEE_A,
    Joint::ANKLE_A,    Joint::HIP_B,   Joint::KNEE_B,  Joint::ANKLE_B};

/// The model's head and ankles lie a fixed way along their bones, short of the real ones.
scene::Figure asModelled(scene::Figure truth, float scale)
{
    // Keeps the bone's direction and replaces its length. At scale 0.8 the ankle ends up 250 * 0.8
    // = 200 mm from the knee. `truth` was passed by value, so the caller's figure stays as
    // rendered.
    const auto shorten = [&](Joint from, Joint to, float length) {
        const cv::Point3f along = truth.joints[to] - truth.joints[from];
        truth.joints[to] = truth.joints[from] + along * (length * scale / cv::norm(along));
    };
    shorten(Joint::NECK, Joint::HEAD, 100);
    shorten(Joint::KNEE_A, Joint::ANKLE_A, 250);
    shorten(Joint::KNEE_B, Joint::ANKLE_B, 250);
    return truth;
}

TEST(VitruvianPipeline, FitsUnseenPeopleOfAnyHeight)
{
    SamplePipeline pipeline("Vitruvian");
    const scene::Scene scene;
    cv::RNG rng = scene::seededRng(42);
    JointErrors errors(MEASURED);
    // Ten of the 60 people are small, which gives 20 ankle errors. Among the 960 errors of all
    // joints a fault in these would hardly move the median.
    JointErrors smallAnkles({Joint::ANKLE_A, Joint::ANKLE_B});
    for (int i = 0; i < 60; ++i) {
        scene::Person person = scene::randomSimplePerson(rng);
        const bool isSmall = i % 6 == 0;
        // Must precede both the rendering and `asModelled`, so that the image and the expected
        // joints have the same scale.
        if (isSmall)
            person.shape.scale = 0.8f;
        const scene::Frame frame = renderNoisy(scene, {person}, i);
        const scene::Figure truth = asModelled(frame.people[0], person.shape.scale);

        // Each person is someone new, so the fit may not start from the pose of the one before.
        pipeline.record().reset();
        errors.add(pipeline.process(frame), truth);
        if (isSmall)
            smallAnkles.add(pipeline.record(), truth);
    }
    EXPECT_LT(errors.medianMm(), 45) << errors;
    EXPECT_GE(errors.shareWithin(100), 0.9) << errors;
    // Scaling the end points twice would put these 40 mm off.
    EXPECT_LT(smallAnkles.medianMm(), 28);
}

TEST(VitruvianPipeline, IsConfidentOnlyOfWhatItMeasured)
{
    SamplePipeline pipeline("Vitruvian");
    const scene::Frame frame = scene::Scene().render(scene::Person{});
    // The vector starts at 0 throughout, so joints outside MEASURED are expected to have no
    // confidence at all.
    std::vector<float> expected(Joint::JOINT_COUNT);
    for (const Joint joint : MEASURED)
        expected[joint] = 1;
    EXPECT_EQ(pipeline.process(frame).confidences, expected);

    // Captured only from here, which keeps messages from loading and from the first fit out of the
    // exact text compared below.
    const testing::CapturedStream log(std::clog);
    // `zeros` takes rows before columns, so this mask is 640 wide and 480 high.
    const Skeleton& nobody = pipeline.process(frame.depth, cv::Mat::zeros(480, 640, CV_8U));
    EXPECT_THAT(nobody.confidences, ::testing::Each(0));
    EXPECT_THAT(nobody.positions, ::testing::Each(cv::Point3f()));
    // The match is exact: a fit without any pixels logs this one line and nothing more.
    EXPECT_EQ(log.text(), "WARNING: LBFGS - already minized\n");
}

TEST(VitruvianPipeline, FollowsEachUserFromTheirOwnLastPose)
{
    constexpr int FRAMES = 12;
    const scene::Scene scene(scene::Camera{{320, 240}});
    SamplePipeline together("Vitruvian"), alone("Vitruvian");
    JointErrors wrists({Joint::WRIST_A, Joint::WRIST_B});
    // Declared outside the loop because the restart checks below use the last frame again.
    scene::Frame frame;
    for (int i = 0; i < FRAMES; ++i) {
        // The angle goes from 40 in frame 0 to 160 in frame 11, nearly 11 a frame. The float
        // factor keeps the division from being cut to whole steps.
        const scene::Pose pose = scene::standingPose(40 + 120.f * i / (FRAMES - 1));
        frame = renderNoisy(
            scene, {{{-850, 3200}, 0, pose}, {{850, 3200}, 0, pose, scene::Shape::ofHeight(1500)}},
            i);
        // From frame 9 user 2 starts anew, which leaves three frames in which that could disturb
        // user 1.
        if (i == FRAMES - 3)
            together.record(2).reset();
        // User 2 goes first, so that a pose left over from them would show in user 1's result
        // right after.
        together.process(frame, 2);
        const Skeleton& shared = together.process(frame, 1);
        const Skeleton& single = alone.process(frame, 1);
        for (const Joint joint : MEASURED)
            ASSERT_LT(cv::norm(shared.positions[joint] - single.positions[joint]), 1) << i;
        wrists.add(shared, frame.people[0]);
    }
    EXPECT_GE(wrists.shareWithin(100), 0.9) << wrists;

    // Once restarted, a user gets what a newcomer does, and not what their own past gave them.
    const auto followed = alone.record(1).positions;
    // `followed` is a copy, since `auto` drops the reference, so neither this reset nor the next
    // fit changes it.
    alone.record(1).reset();
    const auto restarted = alone.process(frame, 1).positions;
    // Id 3 has not been used in this pipeline. The reference stays valid while records for more
    // ids are added below, as a std::map does not move its elements.
    const Skeleton& newcomer = alone.process(frame.depth, frame.people[0].mask, 3);
    // The norm runs over all joints together, so a limit of 1 is stricter here than for each joint
    // by itself.
    EXPECT_LT(cv::norm(restarted, newcomer.positions), 1);
    // Shows that the past did influence the followed pose. Otherwise the check above would pass
    // even if the reset did nothing.
    EXPECT_GT(cv::norm(restarted, followed), 10);

    // Ids outside those that have a memory start every frame as a newcomer does.
    for (const int userId : {-1, 25}) {
        // The second round is the one that counts: a remembered pose from the first would change
        // its result.
        for (int i = 0; i < 2; ++i) {
            const Skeleton& unremembered = alone.process(frame.depth, frame.people[0].mask, userId);
            EXPECT_LT(cv::norm(unremembered.positions, newcomer.positions), 1) << userId;
        }
    }
}

XmlPipeline xmlWithScale(const std::string& scale)
{
    // The scale is inserted as plain text, so values that are no number can be tried as well.
    return {R"(<skeletonizer type="vitruvian" basicSkelScaleFactor=")" + scale + R"(">
        <configuration treesConfigFile="vitruvian_tree.bin" classesConfigFile="colors.xml"
            statFileName="vitruvian_codes.bin" matchdataFileName="vitruvian_matches.bin"
            meshFileName="vitruvian_mesh.xml" skeletonFileName="vitruvian_skeleton.xml"
            priordataFileName="vitruvian_prior.txt" meshType="xml"/>
    </skeletonizer>)"};
}

TEST(VitruvianPipeline, XmlGivesWhatJsonDoes)
{
    const scene::Frame frame = scene::Scene().render(scene::Person{});
    // `auto` copies the positions, which is needed because the temporary pipeline and its records
    // are gone after this statement.
    const auto expected = SamplePipeline("Vitruvian").process(frame).positions;
    // Neither a large scale nor one that is not above 0 may leave the sampling without a step.
    const cv::Mat nobody = cv::Mat::zeros(frame.depth.size(), CV_8U);
    // Keeps the warnings of the fits without pixels out of the test's output. The text is not
    // examined.
    const testing::CapturedStream log(std::clog);
    for (const std::string scale : {"abc", "3", "0", "-2", "0.5"}) {
        // The first four values must give exactly the JSON result. Only 0.5 may thin out the
        // pixels, and it must then give a different one, which proves that the attribute is read.
        const bool takesEveryPixel = scale != "0.5";
        SamplePipeline pipeline(xmlWithScale(scale));
        EXPECT_EQ(pipeline.process(frame).positions == expected, takesEveryPixel) << scale;
        EXPECT_THAT(pipeline.process(frame.depth, nobody).confidences, ::testing::Each(0));
    }
    // Infinity is not replaced by a usable step as the values above are. Loading fails, and the
    // message names the attribute.
    EXPECT_THAT(testing::errorOf([] { SamplePipeline{xmlWithScale("inf")}; }),
                HasSubstr("basicSkelScaleFactor"));
}

struct Damage {
    // Becomes the end of the test's name through `operator<<`, so it may hold only letters, digits
    // and underscores, and no two cases may share it.
    std::string name;
    std::string file;
    // Receives the intact content of `file` and returns what is written in its place.
    std::function<std::string(std::string)> apply;
    // Part of the message expected on std::cerr.
    std::string problem;

    friend std::ostream& operator<<(std::ostream& out, const Damage& damage)
    {
        return out << damage.name;
    }
};

// For damage that ignores the sample's content. The lambda holds its own copy, as the argument is
// gone by the time the test runs.
auto becoming(const std::string& content)
{
    return [content](const std::string&) { return content; };
}

using VitruvianFiles = ::testing::TestWithParam<Damage>;

TEST_P(VitruvianFiles, AreRefusedByName)
{
    const Damage& damage = GetParam();
    const testing::TemporaryDirectory directory;
    const std::string path = directory.write(
        "damaged", damage.apply(*utils::io::readFile(testing::sampleDirectory() + damage.file)));

    const testing::CapturedStream errors(std::cerr);
    // The exception says only that the model failed. Which file is at fault, and why, is checked
    // in the captured text.
    EXPECT_THAT(
        testing::errorOf([&] { SamplePipeline("Vitruvian", {replacingFile(damage.file, path)}); }),
        HasSubstr("Vitrivian manifold cannot be created"));
    EXPECT_THAT(errors.text(),
                AllOf(StartsWith("ERROR: "), HasSubstr(damage.problem), HasSubstr("/damaged")));
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, VitruvianFiles,
    ::testing::Values(
        Damage{"NoTree", "vitruvian_tree.bin", becoming(bytesOf(0)), "no tree"},
        Damage{"CutTree", "vitruvian_tree.bin",
               [](std::string bytes) { return bytes.erase(bytes.size() / 2); }, "Can't read nodes"},
        Damage{"TooFewCodes", "vitruvian_codes.bin", becoming(bytesOf(0, 1)), "every leaf"},
        Damage{"NoRecordInALeaf", "vitruvian_codes.bin",
               [](const std::string& bytes) {
                   int32_t leaves = 0;
                   // Takes the count from the sample, so that it still suits the unchanged tree
                   // file. `memcpy` avoids reading an int32_t through a char pointer that may not
                   // be aligned for it.
                   std::memcpy(&leaves, bytes.data(), sizeof leaves);
                   std::string empty = bytesOf(leaves, 0);
                   for (int32_t leaf = 0; leaf < leaves; ++leaf)
                       empty += bytesOf(leaf);
                   return empty;
               },
               "every leaf"},
        Damage{"ShortMatches", "vitruvian_matches.bin",
               [](std::string bytes) { return bytes.erase(0, 2); }, "Input file corrupted"},
        Damage{"UnknownVertex", "vitruvian_matches.bin",
               [](std::string bytes) { return bytes.replace(0, 2, "\xFE\xFF"); }, "mesh lacks"},
        Damage{"OtherPrior", "vitruvian_prior.txt", becoming("1 1 1"), "not for 12 bones"},
        Damage{"ZeroQuaternion", "vitruvian_prior.txt",
               [](std::string text) { return replaced(text, "0 0 0\n1", "0 0 0\n0"); },
               "no rotation"}),
    ::testing::PrintToStringParamName());

TEST(VitruvianPipeline, RefusesAModelOfFewerThanTwelveBones)
{
    // A model without the second forearm, consistent in itself: its vertices go to the upper arm,
    // and the prior has one rotation less.
    const auto sample = [](const std::string& name) {
        return *utils::io::readFile(testing::sampleDirectory() + name);
    };
    std::string skeleton = sample("vitruvian_skeleton.xml");
    const size_t bone = skeleton.find("<bone id=\"11\"");
    // The 7 is the length of "</bone>", so the closing tag goes too. With the bone at 100 and its
    // closing tag at 150, 57 characters are erased.
    skeleton.erase(bone, skeleton.find("</bone>", bone) + 7 - bone);
    skeleton = replaced(skeleton, R"(<boneparent bone="forearm_b" parent="upper_arm_b"/>)", "");
    std::string mesh = sample("vitruvian_mesh.xml");
    // `at` need not be advanced: the replacement no longer matches, so the next search moves past
    // it. Both texts are 14 characters long.
    for (size_t at = 0; (at = mesh.find("boneindex='11'", at)) != std::string::npos;)
        mesh.replace(at, 14, "boneindex='10'");
    std::istringstream priorText(sample("vitruvian_prior.txt"));
    int size = 0;
    priorText >> size;
    std::ostringstream prior;
    // A rotation takes four numbers, so one bone less makes the prior shorter by 4.
    prior << size - 4;
    // Copies the leading means and leaves out the last four, those of the removed bone.
    for (int k = 0; k < size - 4; ++k) {
        double mean = 0;
        priorText >> mean;
        prior << ' ' << mean;
    }
    // Writes an identity matrix of the reduced size instead of the sample's own, as a bool is
    // printed as 1 or 0.
    for (int row = 0; row < size - 4; ++row)
        for (int column = 0; column < size - 4; ++column)
            prior << ' ' << (row == column);

    const testing::TemporaryDirectory directory;
    const std::vector<Edit> edits{
        replacingFile("vitruvian_skeleton.xml", directory.write("skeleton.xml", skeleton)),
        replacingFile("vitruvian_mesh.xml", directory.write("mesh.xml", mesh)),
        replacingFile("vitruvian_prior.txt", directory.write("prior.txt", prior.str()))};
    const testing::CapturedStream errors(std::cerr);
    EXPECT_THAT(testing::errorOf([&] { SamplePipeline("Vitruvian", edits); }),
                HasSubstr("Vitrivian manifold cannot be created"));
    // The message must name the skeleton file, though the mesh and the prior were replaced as
    // well.
    EXPECT_THAT(errors.text(), AllOf(HasSubstr("fewer than 12 bones"), HasSubstr("skeleton.xml")));
}

TEST(VitruvianPipeline, KnowsOnlyXmlModels)
{
    const testing::CapturedStream errors(std::cerr);
    // The value is compared with regard to case, so even "XML" is unknown.
    const Edit upperCase{R"("meshType": "xml")", R"("meshType": "XML")"};
    EXPECT_THAT(testing::errorOf([&] { SamplePipeline("Vitruvian", {upperCase}); }),
                HasSubstr("meshType"));
    // Exact, so the refusal may not be followed by further errors about the model.
    EXPECT_EQ(errors.text(), "ERROR: unknown mesh type\n");
}

} // namespace
} // namespace qel::config
