/*
 * Feeds rendered, noisy depth frames to a pipeline that fits a body model to each user, and
 * compares the resulting skeleton records with the joints the renderer placed. A pipeline is built
 * from the sample configuration plus text edits, or from XML, and then takes frames in order. The
 * record and the state behind it carry over from frame to frame, so the order of the calls is part
 * of what is tested: restarts, lost users and slow recovery show up only in later frames. Broken
 * configurations have to fail during construction, with a message that names the culprit.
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

const std::string POSE = "PoseOptimizationSkeletonization";

/// Someone who slowly lifts one arm forwards, bends the other elbow and sinks into the knees as
/// `t` goes from 0 to 1, turning a little.
Person squatter(float t, cv::Point2f position = {100, 2700})
{
    // This is the pose at `t` = 1. The blend, the turn and the renderer's truth all follow from
    // `t`, so 0.5 gives a half-bent pose turned by -7.5 degrees.
    scene::Pose bent = scene::standingPose();
    bent.arms[scene::SIDE_A] = {40, 60, 0, 50};
    bent.arms[scene::SIDE_B] = {25, 20, 30, 90};
    for (scene::Leg& leg : bent.legs) {
        leg.forward = 25;
        leg.knee = 45;
    }
    return {position, -15 * t, scene::interpolate(scene::standingPose(), bent, t),
            scene::Shape::ofHeight(1750)};
}

/// The frame's only person, under another user id.
const Skeleton& processAs(SamplePipeline& sample, const scene::Frame& frame, int userId)
{
    // Only Z is filled in, from the rendered centre of mass. The pixels stay those of person 0, so
    // the same frame can be offered under different ids.
    const auto user = std::make_shared<halvane::User>();
    user->Z = frame.people[0].centreOfMass.z;
    return sample.process(frame.depth, frame.people[0].mask, userId, user);
}

// A matrix times its transpose is the identity for rotations and reflections alike. The
// determinant tells them apart: diag(1, 1, -1) passes the first check but has determinant -1.
bool isRotation(const cv::Matx33f& matrix)
{
    return cv::norm(matrix * matrix.t() - cv::Matx33f::eye()) < 1e-4 &&
           std::abs(cv::determinant(matrix) - 1) < 1e-4;
}

TEST(PoseOptimizationPipeline, FollowsASlowMotion)
{
    const Scene scene(CAMERA);
    SamplePipeline sample(POSE);
    JointErrors errors;
    // `i / 29.f` reaches exactly 1 in the last of the 30 frames, so the whole motion is covered in
    // steps of about half a degree of turn.
    for (int i = 0; i < 30; ++i) {
        const scene::Frame frame = renderNoisy(scene, {squatter(i / 29.f)}, i);
        const Skeleton& record = sample.process(frame);
        errors.add(record, frame.people[0]);
        for (const Joint joint : RECORD_JOINT)
            EXPECT_TRUE(isRotation(record.orientations[joint])) << joint;
    }
    EXPECT_GT(errors.shareWithin(100), 0.9) << errors;
    // Compared exactly, and not with the 1750 that `squatter` renders, so a change in how the
    // height is found shows up here.
    EXPECT_EQ(sample.record().height, 1770);
}

/// Four EM iterations, in the last two of which the terms that look at the surface join in.
std::vector<Edit> everyTerm()
{
    // The sample's two iterations would end before a window that starts at 2, so the count has to
    // be raised along with the terms.
    std::vector<Edit> edits = {{R"("Iterations": 2)", R"("Iterations": 4)"}};
    for (const std::string term :
         {"WeightsEnergyFunction", "FieldEnergyFunction", "DepthEnergyFunction",
          "DepthConsistencyEnergyFunction", "IntersectionEnergyFunction"}) {
        const std::string window = term == "WeightsEnergyFunction" ? R"({ "From": 0, "To": 4 })"
                                                                   : R"({ "From": 2, "To": 4 })";
        const std::string weight = term == "WeightsEnergyFunction" ? "1000" : "1";
        // The new object goes in front of the old one, whose key is renamed: `"X": {old}` becomes
        // `"X": {new}, "UnusedX": {old}`. The text stays valid JSON without the edit having to
        // know the old value.
        edits.push_back({'"' + term + "\":", '"' + term + R"(": { "Enable": true, "Weight": )" +
                                                 weight + R"(, "Iterations": )" + window +
                                                 "}, \"Unused" + term + "\":"});
    }
    return edits;
}

TEST(PoseOptimizationPipeline, GivesARestartedUserWhatANewPipelineGives)
{
    const Scene scene(CAMERA);
    for (const std::vector<Edit>& edits : {std::vector<Edit>(), everyTerm()}) {
        // Prints 0 for the plain configuration and 6 for the one with every term.
        SCOPED_TRACE(edits.size());
        // Both get the same edits, so a difference between them can only come from what `used` has
        // seen before.
        SamplePipeline used(POSE, edits), fresh(POSE, edits);
        // Another place, another distance and the opposite course of the motion from the frames
        // below, so that state left over from here would pull the later fit away.
        for (int i = 0; i < 10; ++i)
            used.process(renderNoisy(scene, {squatter(i / 9.f, {-500, 3200})}, i));

        // Only the record is reset; the pipeline and its skeletonizer live on. The restart has to
        // be recognised from the record alone.
        used.record().reset();
        JointErrors errors;
        for (int i = 0; i < 5; ++i) {
            const scene::Frame frame = renderNoisy(scene, {squatter(1 - i / 9.f)}, 20 + i);
            const Skeleton& restarted = used.process(frame);
            const Skeleton& expected = fresh.process(frame);
            for (int joint = 0; joint < JOINT_COUNT; ++joint) {
                // There is no tolerance, so the fit must also be repeatable to the last bit for
                // the same input.
                EXPECT_EQ(restarted.positions[joint], expected.positions[joint]) << joint;
                EXPECT_EQ(restarted.confidences[joint], expected.confidences[joint]) << joint;
            }
            errors.add(restarted, frame.people[0]);
        }
        // Without this, two pipelines that fail in the same way would pass.
        EXPECT_GT(errors.shareWithin(100), 0.9) << errors;
    }
}

TEST(PoseOptimizationPipeline, FindsNoJointsForAUserWithoutSlotOrPixelsAndTrustsThemSlowlyAgain)
{
    const Scene scene(CAMERA);
    SamplePipeline sample(POSE);
    // One frame serves the whole test, so changes in the results come from the pipeline's state
    // and not from the picture.
    const scene::Frame frame = renderNoisy(scene, {squatter(0.5f)}, 0);
    // The first user fills the joints that the skeletonizer shares between users. The second time
    // round, the user without a slot is no longer new, and so no longer reset.
    for (int i = 0; i < 2; ++i) {
        sample.process(frame);
        // Id 25 is one past the highest slot, 24. The mask is full of good pixels, so joints found
        // here would have leaked from the user served just before.
        const Skeleton& unserved = processAs(sample, frame, 25);
        EXPECT_THAT(unserved.confidences, Each(0));
        EXPECT_THAT(unserved.positions, Each(cv::Point3f()));
    }

    for (int i = 0; i < 3; ++i)
        sample.process(frame);
    // The depth stays as it was, but no pixel belongs to the user. This loses every joint and
    // starts the count of frames below.
    const cv::Mat nobody(frame.depth.size(), CV_8U, cv::Scalar(0));
    EXPECT_THAT(sample.process(frame.depth, nobody).confidences, Each(0));

    // A lost joint is believed again in the fifth frame in a row in which it is found.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sample.process(frame).confidences[Joint::ELBOW_A], 0) << i;
    EXPECT_EQ(sample.process(frame).confidences[Joint::ELBOW_A], 0.75f);
}

TEST(PoseOptimizationPipeline, KeepsEveryOrientationThroughFramesWithoutVotes)
{
    // The terms that look at the surface would still move the model if it were fitted.
    const Scene scene(CAMERA);
    // With the plain configuration, a fit that ran without votes might leave the orientations
    // alone and go unnoticed.
    SamplePipeline sample(POSE, everyTerm());
    for (int i = 0; i < 6; ++i) {
        const scene::Frame frame = renderNoisy(scene, {squatter(i / 9.f)}, i);
        // A copy is needed, since `process` returns a reference and the two calls below work on
        // the same user's record.
        const std::vector<cv::Matx33f> found = sample.process(frame).orientations;
        // Nobody's pixels, then the user's pixels without depth: neither gives a vote.
        const cv::Mat nobody(frame.depth.size(), CV_8U, cv::Scalar(0));
        // Copies of a cv::Mat share their pixels. Without the clone, `setTo` would also erase the
        // user from `frame.depth`, which the first pair still needs.
        cv::Mat unmeasured = frame.depth.clone();
        unmeasured.setTo(0, frame.people[0].mask);
        for (const auto& [depth, mask] :
             {std::pair{frame.depth, nobody}, {unmeasured, frame.people[0].mask}}) {
            const Skeleton& lost = sample.process(depth, mask);
            EXPECT_THAT(lost.confidences, Each(0));
            for (const Joint joint : RECORD_JOINT)
                EXPECT_EQ(lost.orientations[joint], found[joint]) << i << ' ' << joint;
        }
    }
}

TEST(PoseOptimizationPipeline, IsBuiltFromXmlWithTheFixedTerms)
{
    // `optimization` is placed inside the configuration element, so a caller decides by its text
    // how the settings are nested.
    const auto xml = [](const std::string& optimization) {
        return XmlPipeline{R"(<skeletonizer type="poseoptimization" basicSkelScaleFactor="0.5">
                <configuration statFile="votes" treesConfigFile="forest.bin"
                    classesConfigFile="colors.xml" treeNormCoef="4000" normCoef="4000"
                    predictType="base" skeletonFile="pose_model.xml">)" +
                           optimization + R"(</configuration>
                <postProcessing><filter type="dummyFilter"/></postProcessing></skeletonizer>)"};
    };
    // Kept apart from the EM settings so that it can be put inside them here and beside them in
    // the refusal below.
    const std::string solver = R"(<solver_params max_num_iteration="100"
        function_tolerance="1e-6" gradient_tolerance="1e-6" parameter_tolerance="1e-6"/>)";

    SamplePipeline sample(xml(R"(<optimization_params EM_iterations="4" EM_tolerance="0">)" +
                              solver + "</optimization_params>"));
    const Scene scene(CAMERA);
    JointErrors errors;
    // Only the first third of the motion, up to `t` = 9 / 29. Users 24 and the default one take
    // turns in one pipeline.
    for (int i = 0; i < 10; ++i) {
        const scene::Frame frame = renderNoisy(scene, {squatter(i / 29.f)}, i);
        errors.add(sample.process(frame), frame.people[0]);
        // The highest user slot.
        processAs(sample, frame, 24);
    }
    // The bar is lower than the 0.9 asked of the JSON configuration.
    EXPECT_GT(errors.shareWithin(100), 0.6) << errors;
    EXPECT_GT(sample.record(24).confidences[Joint::TORSO], 0);

    // The solver's settings belong inside those of the EM iterations.
    EXPECT_THAT(testing::errorOf([&] {
                    // The EM element closes itself here, which leaves the solver's element as its
                    // sibling.
                    SamplePipeline(xml(R"(<optimization_params EM_iterations="2"
                                          EM_tolerance="0"/>)" +
                                       solver));
                }),
                HasSubstr("solver_params"));
}

TEST(PoseOptimizationPipeline, RefusesMissingFilesAndKeysWithoutDefault)
{
    // Each pair holds one edit and the text the error must contain: a missing model, missing votes
    // (the file name is built from "Stat" plus "#0.bin"), a key that is gone because it was
    // renamed, and a height that is not a whole number.
    for (const auto& [edit, complaint] : {
             std::pair{Edit{"pose_model.xml", "no_model.xml"}, "no_model.xml"},
             std::pair{Edit{R"("Stat": "votes")", R"("Stat": "no_votes")"}, "no_votes#0.bin"},
             std::pair{Edit{R"("Tolerance": 0.001)", R"("Tol": 0.001)"}, "Tolerance"},
             std::pair{Edit{R"("MeanHeight": 1700)", R"("MeanHeight": 1700.5)"}, "MeanHeight"},
         }) {
        // An unreadable file of votes is named on the standard output too.
        const testing::CapturedStream output(std::cout);
        EXPECT_THAT(testing::errorOf([&] { SamplePipeline(POSE, {edit}); }), HasSubstr(complaint));
    }
}

} // namespace
} // namespace qel::config
