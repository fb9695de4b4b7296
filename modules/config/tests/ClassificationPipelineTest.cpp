/*
 * Runs the classification skeletonizer on rendered people and measures its joint errors, checks
 * that the same settings in XML and JSON give the same joints, and checks that unusable settings
 * are refused with the key or file named. SamplePipeline does the loading in each test, from
 * either format.
 */
#include "SamplePipeline.h"
#include "testing/Errors.h"

#include <gmock/gmock.h>

namespace qel::config {
namespace {

using ::testing::Each;
using ::testing::HasSubstr;

/// The sample's classification skeletonizer in the XML format.
const std::string XML_CLASSIFICATION = R"(
    <skeletonizer type="classification" basicSkelScaleFactor="0.5">
        <configuration treesConfigFile="forest.bin" classesConfigFile="colors.xml"
                       cfgFile="classes.xml" treeNormCoef="4000" normCoef="4000" useGPU="1"/>
        <postProcessing><filter type="dummyFilter"/></postProcessing>
    </skeletonizer>)";

TEST(ClassificationPipeline, FindsTheJointsOfUnseenPeople)
{
    SamplePipeline pipeline("Classification");
    const scene::Scene scene;
    // The fixed seed draws the same people in each run, so the limits below apply to a constant
    // set.
    cv::RNG rng = scene::seededRng(41);
    JointErrors errors;
    for (int i = 0; i < 100; ++i) {
        const scene::Frame frame = renderNoisy(scene, {scene::randomSimplePerson(rng)}, i);
        // Each frame shows another person, so what the record holds of the last one is cleared.
        pipeline.record().reset();
        errors.add(pipeline.process(frame), frame.people[0]);
    }
    EXPECT_LT(errors.medianMm(), 60) << errors;
    EXPECT_GE(errors.shareWithin(100), 0.9) << errors;

    // The empty frame follows a person without a reset between them, so the confidences have to
    // drop to 0 by processing alone.
    const cv::Mat nothing = cv::Mat::zeros(480, 640, CV_16U);
    EXPECT_THAT(pipeline.process(nothing, nothing).confidences, Each(0));
}

TEST(ClassificationPipeline, XmlGivesWhatJsonDoes)
{
    SamplePipeline json("Classification");
    SamplePipeline xml(XmlPipeline{XML_CLASSIFICATION});
    const scene::Frame frame = scene::Scene().render(scene::Person{});
    EXPECT_EQ(xml.process(frame).positions, json.process(frame).positions);
    // Without this, two pipelines that both found nobody would count as equal.
    EXPECT_GT(xml.record().confidences[Joint::HEAD], 0);
}

TEST(ClassificationPipeline, RefusesWhatCouldNotRun)
{
    const auto errorWith = [](const Edit& edit) {
        return testing::errorOf([&] { SamplePipeline("Classification", {edit}); });
    };
    for (const auto& [key, error] :
         errorsOfZeroCoefficients("Classification", XmlPipeline{XML_CLASSIFICATION}))
        EXPECT_THAT(error, HasSubstr(key));

    const testing::TemporaryDirectory directory;
    const std::string noTrees = directory.write("bare.bin", std::string(4, '\0'));
    EXPECT_THAT(errorWith(replacingFile("forest.bin", noTrees)), HasSubstr("bare.bin"));
}

} // namespace
} // namespace qel::config
