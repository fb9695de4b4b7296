/*
 * Runs the regression and angle skeletonizers on rendered people and checks their records against
 * the renderer's truth or against a second pipeline given the same frames. Pipelines are built
 * from the sample configuration with text edits, or from equivalent XML, and frames are then
 * processed in order. Since a record carries over from one frame to the next, a test that needs a
 * clean start resets it or builds a new pipeline. Comparisons between pipelines are mostly exact,
 * while those with the truth use medians or shares, because votes and noise allow single outliers.
 */
#include "SamplePipeline.h"

#include "angle/AngleSkeletonizer.h"
#include "poseoptimization/FrameData.h"
#include "poseoptimization/PoseOptimizationSkeletonizer.h"
#include "testing/Errors.h"

#include <gmock/gmock.h>

namespace qel::config {
namespace {

using namespace skeletonization::skeletonizer;
using ::testing::HasSubstr;

// Sorts its own copy, so the caller's order is kept. For an even count it takes the upper of the
// two middle values, index 48 of 96; an empty vector makes `at` throw.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Rounding can push the cosine of nearly parallel vectors just past 1, where acos gives NaN, hence
// the clamp. Neither vector may have zero length.
double degreesBetween(const cv::Point3f& a, const cv::Point3f& b)
{
    const double cosine = a.dot(b) / (cv::norm(a) * cv::norm(b));
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / CV_PI;
}

TEST(RegressionPipeline, TurnsTheModelsLimbsOntoTheUsersLimbs)
{
    namespace model = skeletonization::skeletonizer::poseoptimization;
    // Ties a bone of the model to the record's joint at its far end. The near end is looked up
    // from the bone in the loop below.
    struct Limb {
        model::BoneId bone;
        Joint end;
    };
    constexpr Limb LIMBS[] = {{model::UPPER_ARM_A, ELBOW_A}, {model::FOREARM_A, WRIST_A},
                              {model::UPPER_ARM_B, ELBOW_B}, {model::FOREARM_B, WRIST_B},
                              {model::THIGH_A, KNEE_A},      {model::SHIN_A, ANKLE_A},
                              {model::THIGH_B, KNEE_B},      {model::SHIN_B, ANKLE_B}};
    const utils::io::JsonNode section =
        utils::io::JsonNode::load(testing::sampleDirectory() + "halvane.config")
            .child("RegressionSkeletonization.PoseOptimization");
    // The rest pose comes from the same files and settings as the pipeline under test, because the
    // record's orientations are turns away from exactly this pose.
    const std::shared_ptr<const model::Skeleton> rest =
        PoseOptimizationSkeletonizer::buildFrameworks(testing::sampleDirectory(), section, 1)
            .skeletons.at(0);

    const scene::Scene scene(CAMERA);
    SamplePipeline sample("RegressionSkeletonization", {unfiltered()});
    cv::RNG rng = scene::seededRng(0x7e57'0002);
    std::vector<double> errors;
    for (int person = 0; person < 12; ++person) {
        const scene::Person someone = scene::randomPerson(rng);
        // Each person starts from the rest pose, not from the fit of the person before.
        sample.record().reset();
        // The fit takes a few frames to settle from the model's rest pose.
        for (int i = 0; i < 4; ++i) {
            const scene::Frame frame = renderNoisy(scene, {someone}, i);
            const Skeleton& record = sample.process(frame);
            // Only the fourth frame is measured, which gives 12 people times 8 limbs, or 96
            // errors.
            if (i < 3)
                continue;
            for (const auto& [bone, end] : LIMBS) {
                // Two lookups lead from the bone to the model's joint at its start and on to the
                // record's joint. The orientation of a limb is stored under the joint where it
                // begins.
                const Joint start = RECORD_JOINT[model::JOINT_OF_BONE[bone]];
                const Eigen::Vector3d restDirection = rest->getBone(bone)->getDirection();
                // If the fit is right, turning the bone's rest direction by the orientation makes
                // it point along the rendered limb, from `start` to `end`. Only the direction
                // counts; the lengths cancel out in `degreesBetween`.
                const cv::Point3f turned =
                    record.orientations[start] *
                    cv::Point3f(
                        cv::Point3d(restDirection.x(), restDirection.y(), restDirection.z()));
                const scene::PersonView& truth = frame.people[0];
                errors.push_back(degreesBetween(turned, truth.joints[end] - truth.joints[start]));
            }
        }
    }
    EXPECT_LT(median(errors), 8);
    const auto within20 =
        std::count_if(errors.begin(), errors.end(), [](double e) { return e < 20; });
    // Of 96 limbs, at least 77 must be less than 20 degrees off. The median alone would allow
    // nearly half of them to be far out.
    EXPECT_GT(within20, 0.8 * errors.size());
}

TEST(RegressionPipeline, LeavesFurtherBonesOfTheModelToTheFit)
{
    // A bone beyond those that stand for joints, at the end of the head.
    const std::string model = testing::replaced(
        testing::replaced(
            utils::io::readFile(testing::sampleDirectory() + "pose_model.xml").value(),
            "    </bones>", R"(<bone name="crest" id="24" length="40">
                <rotation angle="0"><axis x="0" y="0" z="1"/></rotation>
                <direction x="0" y="1" z="0"/></bone></bones>)"),
        "    </hierarchy>", R"(<boneparent bone="crest" parent="head_end"/></hierarchy>)");
    // Declared before the pipelines and so destroyed after them, which keeps the written model in
    // place while they exist.
    const testing::TemporaryDirectory directory;
    SamplePipeline plain("RegressionSkeletonization"),
        extended("RegressionSkeletonization",
                 {replacingFile("pose_model.xml", directory.write("pose_model.xml", model))});

    const scene::Scene scene(CAMERA);
    cv::RNG rng = scene::seededRng(0x7e57'0003);
    const scene::Person someone = scene::randomPerson(rng);
    for (int i = 0; i < 3; ++i) {
        // Rendered once and given to both pipelines, so they see the same noise.
        const scene::Frame frame = renderNoisy(scene, {someone}, i);
        const Skeleton& expected = plain.process(frame);
        const Skeleton& actual = extended.process(frame);
        for (int joint = 0; joint < JOINT_COUNT; ++joint) {
            SCOPED_TRACE(::testing::Message() << "frame " << i << ", joint " << joint);
            // The positions must not notice the extra bone at all. The orientations come out of a
            // fit that now includes it, so they may differ slightly.
            EXPECT_EQ(actual.positions[joint], expected.positions[joint]);
            EXPECT_LT(cv::norm(actual.orientations[joint] - expected.orientations[joint]), 1e-3);
        }
    }
}

/// The sample's regression skeletonizer in the XML format; `scale` and `trees` may be replaced.
XmlPipeline xmlRegression(const std::string& type = "regression", const std::string& scale = "0.5",
                          const std::string& trees = "")
{
    // `trees` lands inside the configuration element, after its attributes; an empty text leaves
    // that element without children.
    return {R"(<skeletonizer type=")" + type + R"(" basicSkelScaleFactor=")" + scale + R"(">
                <configuration statFile="votes" treesConfigFile="forest.bin"
                               classesConfigFile="colors.xml" treeNormCoef="4000" normCoef="4000"
                               predictType="random_tree_choose" angleProviderType="0">)" +
            trees + R"(</configuration>
                <postProcessing><filter type="dummyFilter"/></postProcessing>
            </skeletonizer>)"};
}

TEST(RegressionPipeline, XmlGivesWhatJsonDoes)
{
    SamplePipeline json("RegressionSkeletonization", {unfiltered()});
    SamplePipeline xml(xmlRegression());
    const scene::Scene scene(CAMERA);
    for (int i = 0; i < 3; ++i) {
        const scene::Frame frame = renderNoisy(scene, {scene::Person{}}, i);
        // Both pipelines advance by one frame inside this expectation. The confidences below are
        // read from the records afterwards, so the two lines cannot change places.
        EXPECT_EQ(xml.process(frame).positions, json.process(frame).positions);
        EXPECT_EQ(xml.record().confidences, json.record().confidences);
    }
    // Keeps the test from passing on two records that are equally empty.
    EXPECT_GT(xml.record().confidences[Joint::HEAD], 0);
}

TEST(RegressionPipeline, RefusesWhatCouldNotRun)
{
    const auto jsonError = [](const std::string& type, const Edit& edit) {
        return testing::errorOf([&] { SamplePipeline(type, {edit}); });
    };
    // Each entry pairs a coefficient's key with the error that a zero in its place gave, for both
    // formats of the configuration.
    for (const auto& [key, error] :
         errorsOfZeroCoefficients("RegressionSkeletonization", xmlRegression()))
        EXPECT_THAT(error, HasSubstr(key));
    // The file named here belongs to the sample but holds no skeleton, so the refusal has to come
    // from its contents and not from a failed opening.
    EXPECT_THAT(jsonError("RegressionSkeletonization", {"\"SkeletonFile\": \"pose_model.xml\"",
                                                        "\"SkeletonFile\": \"colors.xml\""}),
                HasSubstr("colors.xml"));
    // Puts a further tree, with nothing but an id, in front of the tree with id 0.
    EXPECT_THAT(jsonError("AngleSkeletonizer", {"{ \"id\": 0,", "{ \"id\": 3 }, { \"id\": 0,"}),
                HasSubstr("treesAngleParameters"));

    // The standard number conversions accept both words, so a check for unreadable text alone
    // would let them through.
    for (const std::string scale : {"nan", "inf"}) {
        EXPECT_THAT(testing::errorOf([&] { SamplePipeline(xmlRegression("regression", scale)); }),
                    HasSubstr("basicSkelScaleFactor"));
    }
    const std::string twoTrees = R"(<treesAngleParameters><tree id="0" angle="0" range="45"/>
                                    <tree id="1" angle="40" range="45"/></treesAngleParameters>)";
    EXPECT_THAT(testing::errorOf(
                    [&] { SamplePipeline(xmlRegression("angleSkeletonizer", "0.5", twoTrees)); }),
                HasSubstr("tree"));
}

TEST(AnglePipeline, ChangesTreesAsTheUserTurnsAndBack)
{
    constexpr int FRAMES = 41;
    constexpr int FRONTAL = 1, TURNED_AWAY_A = 2;
    const scene::Scene scene(CAMERA);
    SamplePipeline sample("AngleSkeletonizer");
    // The cast throws if the configuration built another kind of skeletonizer. The reference is
    // valid only as long as `sample` lives.
    const auto& skeletonizer =
        dynamic_cast<const AngleSkeletonizer&>(*sample.pipeline().skeletonizer);

    JointErrors errors;
    // The turn, measured on the joints that the choice was made from, at each change of tree.
    std::vector<std::pair<float, int>> changes;
    int tree = FRONTAL;
    float measured = 0;
    // The heading rises from 0 at frame 0 to 50 at frame 20 and falls back to 0 at frame 40, by
    // 2.5 degrees a frame.
    for (int i = 0; i < FRAMES; ++i) {
        // From facing the camera to shoulder A 50 degrees away, and back.
        const float heading = 50 * (1 - std::abs(1 - 2.f * i / (FRAMES - 1)));
        const scene::Frame frame = renderNoisy(scene, {scene::Person{{0, 2600}, heading}}, i);
        errors.add(sample.process(frame), frame.people[0]);
        // `measured` still holds the turn from the previous frame's record here, which is what the
        // tree for this frame was chosen by. It must not be updated before this check.
        if (const int now = skeletonizer.getUserTree(1); now != tree) {
            changes.push_back({measured, now});
            tree = now;
        }
        measured = TwoPointAngleProvider().compute(sample.record());
    }
    // Each tree is favoured by 5 degrees, and the other trees lie at -40 and 40.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].second, TURNED_AWAY_A);
    // Halfway between the trees at 0 and 40 is 20. Favouring the current tree by 5 moves the
    // change to 25 on the way out and to 15 on the way back. The tolerance is one frame's step of
    // the heading.
    EXPECT_NEAR(changes[0].first, 25, 2.5);
    EXPECT_EQ(changes[1].second, FRONTAL);
    EXPECT_NEAR(changes[1].first, 15, 2.5);
    EXPECT_LT(errors.medianMm(), 50) << errors;
}

TEST(AnglePipeline, SamplesEveryPixelAtAScaleOfZeroOrAboveOne)
{
    const scene::Scene scene(CAMERA);
    const scene::Frame frame = renderNoisy(scene, {scene::Person{{0, 2600}, 10}}, 0);
    // Every scale gets a new pipeline, so no result depends on the scales tried before.
    const auto atScale = [&](const std::string& scale) {
        SamplePipeline sample("AngleSkeletonizer", {{"\"basicSkelScaleFactor\": 0.5",
                                                     "\"basicSkelScaleFactor\": " + scale}});
        // Returns a copy of the record, which is necessary because `sample` is gone once the
        // lambda ends.
        return sample.process(frame);
    };
    const Skeleton everyPixel = atScale("1");
    // Rules out that the comparisons below hold merely because nothing was found.
    EXPECT_GT(everyPixel.confidences[Joint::HEAD], 0);
    // Neither value may be used as a plain factor: 0 would leave no pixels to sample, and 3 would
    // ask for more than there are. Both must match a scale of 1 exactly.
    for (const std::string scale : {"0", "3"}) {
        SCOPED_TRACE(scale);
        const Skeleton skeleton = atScale(scale);
        for (int joint = 0; joint < JOINT_COUNT; ++joint) {
            EXPECT_EQ(skeleton.positions[joint], everyPixel.positions[joint]) << joint;
            EXPECT_EQ(skeleton.confidences[joint], everyPixel.confidences[joint]) << joint;
        }
    }
}

} // namespace
} // namespace qel::config
