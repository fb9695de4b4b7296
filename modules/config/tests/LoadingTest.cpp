/*
 * Tests how a configuration is loaded: the choice of format, the camera, the filters and
 * orientation finders, and the errors for damaged files. The helpers that write configurations
 * name a skeletonizer type that is not registered, so that a load stops after building the rest.
 * The fixture writes the file into a temporary directory, runs the load and turns its outcome into
 * a text. On top of that, filterOf hands out the filter that was built and track feeds it with
 * measurements, so that filters are compared by what they do.
 */
#include "config/Config.h"
#include "filters/AlphaBetaSkeletonFilter.h"
#include "filters/CombinationSkeletonFilter.h"
#include "filters/FABRIKFilter.h"
#include "filters/KinematicSkeletonFilter.h"
#include "filters/MedianSkeletonFilter.h"
#include "filters/ThresholdSkeletonFilter.h"
#include "io/Text.h"
#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

#include <limits>

namespace qel::config {
namespace {

using namespace skeletonization::skeletonizer;
using ::testing::HasSubstr;

/// No skeletonizer is registered under this name, so a load builds the camera, the filter and the
/// orientation finder and then fails: what it built stays in the record for a test to look at.
constexpr auto UNBUILT = "Unbuilt";

// The focal length is put in as raw JSON, so a test can pass a number or, with its own quotes, a
// text. The section supplies the members of the skeletonizer's object, and an empty one leaves
// that object without any.
std::string jsonWith(const std::string& section, const std::string& focal = "575.7")
{
    // The comment inside the literal is part of the test: each load of such a text also checks
    // that the reader skips it. Its line break has to stay, because it ends the comment.
    return R"({ "Segmentation": { "ZPS": )" + focal + R"( },
                "Skeletonization": { "Type": "Unbuilt" },
                // A comment, as hand-written files have them.
                "Unbuilt": { )" +
           section + "} }";
}

// Both axes have the focal length that jsonWith uses by default, so the two formats describe the
// same camera.
constexpr auto SENSOR = R"(<sensor_parameters fx="575.7" fy="575.7"/>)";

// The sensor element comes before the skeletonizer, and an empty text leaves the camera out. The
// post-processing is put inside the skeletonizer as it stands.
std::string xmlWith(const std::string& postProcessing, const std::string& sensor = SENSOR)
{
    return "<config>" + sensor + R"(<skeletonizer type="Unbuilt">)" + postProcessing +
           "</skeletonizer></config>";
}

/// A configuration directory with the hand-written models, in which a test writes its own file.
class Loading : public ::testing::Test {
protected:
    // The model files are linked in beside the files that a test writes, so this one directory can
    // serve as the data directory of a load.
    Loading() { _directory.linkFilesOf(testing::dataDirectory()); }

    void write(const std::string& name, const std::string& text) { _directory.write(name, text); }

    /// What the load of a file with `text` reports: its error, or "false" if it returns false.
    std::string load(const std::string& name, const std::string& text, float focal = 0)
    {
        return loadFrom(_directory.path(), name, text, focal);
    }

    /// The same with the data files of `directory`.
    std::string loadFrom(const std::string& directory, const std::string& name,
                         const std::string& text, float focal = 0)
    {
        // The configuration goes to the temporary directory even when its data files come from
        // another one.
        const std::string path = _directory.write(name, text);
        // A throw leaves this at true, so that such a load is reported by its error text and not
        // as "false".
        bool loaded = true;
        const std::string error = testing::errorOf([&] {
            // Has to be set before the load, which takes it from the pipeline. With 0 the focal
            // length comes from the file.
            config.getPipeline().focal = focal;
            loaded = config.load(path, directory);
        });
        // The three outcomes stay distinct: the text of an exception, "false" for a load that
        // returned false without one, and an empty text for success.
        return error.empty() && !loaded ? "false" : error;
    }

    /// The filter that the load of this "Filter" object or XML "postProcessing" element builds.
    AbstractSkeletonFilter* filterOf(const std::string& description)
    {
        // XML begins with '<', so the first character picks the format. An empty description has
        // no first character and goes to JSON, as a section without members.
        const bool isXml = !description.empty() && description.front() == '<';
        const std::string error = isXml ? load("filter.xml", xmlWith(description))
                                        : load("filter.config", jsonWith(description));
        // The load must get as far as the unregistered skeletonizer. A fault in the filter would
        // stop it earlier, with a message that lacks this name.
        EXPECT_THAT(error, HasSubstr(UNBUILT)) << description;
        // The pipeline keeps the ownership, so a test uses the pointer before it loads again.
        return config.getPipeline().filter.get();
    }

    std::string directory() const { return _directory.path(); }

    // One object serves all the loads of a test, so a later load runs on what the earlier ones
    // left behind.
    Config config;

private:
    testing::TemporaryDirectory _directory;
};

// Wraps the file name in a complete XML configuration whose only filter is a FABRIK one.
std::string fabrikFilter(const std::string& file)
{
    return xmlWith(R"(<postProcessing><filter type="FABRIKFilter" skeletonFile=")" + file +
                   R"("/></postProcessing>)");
}

/// What a filter makes of one joint measured at these x in consecutive frames.
std::vector<float> track(AbstractSkeletonFilter* filter, const std::vector<float>& measured)
{
    std::vector<float> outputs;
    // A missing filter fails the test here and gives an empty result, where a call through the
    // null pointer would end the whole run.
    if (!filter) {
        ADD_FAILURE() << "no filter";
        return outputs;
    }
    // One record serves all the frames: the filter writes its result there, and the x of the
    // tracked joint is read back after each frame.
    Skeleton record;
    record.reset();
    for (const float x : measured) {
        Joints joints(JOINT_COUNT);
        // Only x changes, at a fixed height and depth, so the outputs can be compared as plain
        // numbers.
        joints[KNEE_A] = {x, 0, 2500};
        filter->filter(record, joints);
        outputs.push_back(record.positions[KNEE_A].x);
    }
    return outputs;
}

// The extension is the key under which the format is looked up, and its case counts: XML is not
// found although xml is. A name that ends in a dot still reaches the lookup and finds nothing
// there.
TEST_F(Loading, TheExtensionChoosesTheFormat)
{
    EXPECT_THAT(load("halvane.config", jsonWith("")), HasSubstr(UNBUILT));
    EXPECT_THAT(load("halvane.xml", xmlWith("")), HasSubstr(UNBUILT));
    EXPECT_EQ(load("halvane.XML", xmlWith("")), "Abstract factory not find object from key: XML");
    EXPECT_EQ(load("halvane.", ""), "Abstract factory not find object from key: ");
    // A name that is all extension is still a JSON file.
    EXPECT_THAT(load(".config", jsonWith("")), HasSubstr(UNBUILT));
    // Called directly rather than through load, because the type of the exception matters here and
    // load keeps only its text.
    EXPECT_THROW(config.load(directory() + "halvane", directory()), std::out_of_range);
}

// A focal length of 0 from the caller leaves the camera to the file, with separate values for the
// two axes. Any other value in these cases is used for both axes, and the file's is not needed:
// b.config has a text in place of the number and d.xml has no sensor element, yet both get 520.
TEST_F(Loading, TheCameraComesFromTheCallerOrElseFromTheFile)
{
    struct Case {
        std::string name, text;
        float focal;
        double fx, fy;
    };
    const std::string sensor = R"(<sensor_parameters fx="580.5" fy="570"/>)";
    for (const Case& c : {Case{"a.config", jsonWith(""), 0, 575.7, 575.7},
                          Case{"b.config", jsonWith("", "\"none\""), 520, 520, 520},
                          Case{"c.xml", xmlWith("", sensor), 0, 580.5, 570},
                          Case{"d.xml", xmlWith("", ""), 520, 520, 520}}) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(load(c.name, c.text, c.focal), HasSubstr(UNBUILT));
        const SkeletonPipeline& pipeline = config.getPipeline();
        // This ends the test on failure, because the lines below dereference both pointers.
        ASSERT_TRUE(pipeline.coordConverter && pipeline.normalizer);
        // 575.7 has no exact float. The nearest one is about 575.700012, which is well within the
        // tolerance.
        EXPECT_NEAR(pipeline.coordConverter->fx(), c.fx, 1e-4);
        EXPECT_NEAR(pipeline.coordConverter->fy(), c.fy, 1e-4);
        EXPECT_EQ(pipeline.coordConverter->frame(), cv::Size(640, 480));
        // The cast to a reference throws if the normalizer is of another type, so the test fails
        // here instead of reading wrong members.
        const auto& normalizer =
            dynamic_cast<const utils::normalization::DepthMapNormalizer&>(*pipeline.normalizer);
        // The normalizer takes the horizontal focal length; c.xml, with 580.5 and 570, tells the
        // two apart.
        EXPECT_NEAR(normalizer.focalLength, c.fx, 1e-4);
        EXPECT_EQ(normalizer.referenceDepth, 4000);
        EXPECT_EQ(normalizer.depthOffset, 4096);
    }
}

// The bad value comes from the caller while the file holds a good one. The load has to refuse it,
// and must not quietly fall back to the file.
TEST_F(Loading, ACameraWithoutAFiniteFocalLengthIsRefused)
{
    for (const float focal :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(focal);
        EXPECT_THAT(load("a.config", jsonWith(""), focal), HasSubstr("focal length"));
        EXPECT_THAT(load("b.xml", xmlWith("", R"(<sensor_parameters fx="580" fy="570"/>)"), focal),
                    HasSubstr("focal length"));
    }
}

TEST_F(Loading, FiltersAndFindersAreOptionalAndChosenByTheirFirstMember)
{
    // There are four ways to have no filter, and none is an error: a section without the key, an
    // empty object, a value that is no object, and XML without a postProcessing element.
    EXPECT_EQ(filterOf(""), nullptr);
    EXPECT_EQ(filterOf(R"("Filter": {})"), nullptr);
    EXPECT_EQ(filterOf(R"("Filter": 5)"), nullptr);
    EXPECT_EQ(filterOf("<filter/>"), nullptr) << "no postProcessing, no filter";
    // AlphaBeta comes first and decides the type. The Median after it is one more member that does
    // not matter, although it is the name of a filter too.
    EXPECT_NE(dynamic_cast<AlphaBetaSkeletonFilter*>(filterOf(
                  R"("Filter": { "AlphaBeta": "", "Median": 3, "Alpha": 0.5, "Beta": 0.5 })")),
              nullptr);

    // Dummy, an empty object and no entry at all leave the finder null, and the name of a real
    // finder sets it.
    for (const auto& [orientation, expected] : {std::pair{"", false},
                                                {R"("Orientation": { "Dummy": "" })", false},
                                                {R"("Orientation": {})", false},
                                                {R"("Orientation": { "TPose": "" })", true}}) {
        EXPECT_THAT(load("o.config", jsonWith(orientation)), HasSubstr(UNBUILT));
        EXPECT_EQ(config.getPipeline().orientationFinder != nullptr, expected) << orientation;
    }
    // Both texts contain the filter that a postProcessing element must have, so the finder element
    // is the only difference.
    for (const auto& [postProcessing, expected] :
         {std::pair{R"(<postProcessing><filter type="dummyFilter"/></postProcessing>)", false},
          {R"(<postProcessing><filter type="dummyFilter"/>
                  <orientationFinder type="GlobalUp"/></postProcessing>)",
           true}}) {
        EXPECT_THAT(load("o.xml", xmlWith(postProcessing)), HasSubstr(UNBUILT));
        EXPECT_EQ(config.getPipeline().orientationFinder != nullptr, expected) << postProcessing;
    }
}

TEST_F(Loading, BothFormatsGiveTheFiltersTheSameParameters)
{
    // The median passes its input on until the window is full: 5, 1, 4. Then 5 1 4 2 sorts to 1 2
    // 4 5 and gives 4, 1 4 2 900 gives 4, and 4 2 900 3 gives 4 as well, so the outlier of 900
    // never comes through.
    const std::vector<float> measured{5, 1, 4, 2, 900, 3};
    // A window of 4 takes the upper middle value of its four.
    const std::vector<float> byFour{5, 1, 4, 4, 4, 4};
    // The JSON size of 4.9 is cut to 4 and so makes the same window as the XML size below.
    EXPECT_EQ(track(filterOf(R"("Filter": { "Median": "", "HistorySize": 4.9 })"), measured),
              byFour);
    EXPECT_EQ(track(filterOf(R"(<postProcessing><filter type="medianFilter" historySize="4"/>
                                </postProcessing>)"),
                    measured),
              byFour);
    // In XML a missing size and one that is no number both fall back to 0, and the filter then
    // returns the values as measured.
    for (const char* unset : {"", R"(historySize="four")"}) {
        const std::string element = std::string(R"(<postProcessing><filter type="medianFilter" )") +
                                    unset + "/></postProcessing>";
        EXPECT_EQ(track(filterOf(element), measured), measured) << unset;
    }

    // Gains of 0.5 each, given or by default.
    const std::vector<float> steady{10, 15, 25, 37.5f};
    // The speed starts at 0. For 20 the prediction is 10 and the error 10, which gives 15 and a
    // speed of 5. For 30 the prediction is 20 and the error 10, which gives 25 and a speed of 10.
    // For 40 the prediction is 35 and the error 5, which gives 37.5.
    EXPECT_EQ(track(filterOf(R"("Filter": { "AlphaBeta": "", "Alpha": 0.5, "Beta": 0.5 })"),
                    {10, 20, 30, 40}),
              steady);
    // The XML element names no gains at all, so equal output shows that both defaults are 0.5.
    EXPECT_EQ(track(filterOf(R"(<postProcessing><filter type="abFilter"/></postProcessing>)"),
                    {10, 20, 30, 40}),
              steady);
}

// 1001 is the first size above the limit. 2147483647 still fits an int, so the XML reader gets it
// unchanged and the comparison has to refuse it.
TEST_F(Loading, MedianWindowsAboveAThousandFramesAreRefusedByFileAndKey)
{
    const auto json = [](const std::string& size) {
        return jsonWith(R"("Filter": { "Median": "", "HistorySize": )" + size + " }");
    };
    const auto xml = [](const std::string& size) {
        return xmlWith(R"(<postProcessing><filter type="medianFilter" historySize=")" + size +
                       R"("/></postProcessing>)");
    };
    // 1e12 does not fit an int, and must not wrap to a window that filters nothing.
    for (const auto& [name, text] : {std::pair{"a.config", json("1001")},
                                     {"b.config", json("1e9")},
                                     {"c.config", json("1e12")},
                                     {"d.xml", xml("1001")},
                                     {"e.xml", xml("2147483647")}}) {
        SCOPED_TRACE(name);
        const std::string error = load(name, text);
        EXPECT_THAT(error, HasSubstr(name));
        // The pattern takes the key in the spelling of either format and wants the limit to follow
        // it in the message.
        EXPECT_THAT(error, ::testing::ContainsRegex("[hH]istorySize.*1000"));
    }
    // The limit itself is allowed, and 1000.9 counts as 1000 because the fraction is cut before
    // the comparison.
    EXPECT_THAT(load("f.config", json("1000.9")), HasSubstr(UNBUILT));
    EXPECT_THAT(load("g.xml", xml("1000")), HasSubstr(UNBUILT));
}

TEST_F(Loading, CombinationsBuildTheirStepsInOrderThroughTheSameFactory)
{
    // An alpha-beta filter that follows at once, then a median of 2, which is a running maximum.
    const std::vector<float> measured{10, 30, 20, 50}, expected{10, 30, 30, 50};
    // The first step hands on its input. The median then gives 10 alone, 30 for 10 and 30, 30 for
    // 30 and 20, and 50 for 20 and 50. The second step is a chain within a chain, whose steps sit
    // in an object instead of an array, under a name that is not read.
    EXPECT_EQ(track(filterOf(R"("Filter": { "CombinationFilter": [
                                    { "AlphaBeta": { "Alpha": 1, "Beta": 0 } },
                                    { "CombinationFilter": { "CombinationFilter": {
                                        "inner": { "Median": { "HistorySize": 2 } } } } } ] })"),
                    measured),
              expected);
    // The second element is called step and not filter, and still has to join the chain after the
    // first.
    EXPECT_EQ(track(filterOf(R"(<postProcessing><filter type="combinationFilter">
                                    <filter type="abFilter" alphaValue="1" betaValue="0"/>
                                    <step type="medianFilter" historySize="2"/>
                                </filter></postProcessing>)"),
                    measured),
              expected);

    auto* empty = dynamic_cast<CombinationSkeletonFilter*>(
        filterOf(R"("Filter": { "CombinationFilter": [] })"));
    ASSERT_NE(empty, nullptr);
    // The 0 is what the reset in track left in the record, not something made from the measured
    // 10.
    EXPECT_EQ(track(empty, {10}), std::vector<float>{0}) << "an empty chain writes nothing";

    // The whole message is compared, so the failure has to come from the second step after a good
    // first one.
    EXPECT_EQ(load("c.xml", xmlWith(R"(<postProcessing><filter type="combinationFilter">
                                           <filter type="abFilter"/><step type="nothing"/>
                                       </filter></postProcessing>)")),
              "Abstract factory not find object from key: nothing");
}

TEST_F(Loading, ModelFiltersReadTheirFilesFromTheDirectory)
{
    // The file names carry no directory, so they are found only if the load joins them to the one
    // it was given. The same members serve both the direct filter and the step of a chain.
    const std::string kinematicJson = R"("Loader": "PtreeSkeletonLoader",
        "SkeletonFile": "kinematic_model.xml", "LimitsBone": "kinematic_limits.xml",
        "CfgFile": "kinematic_binds.xml")";
    EXPECT_NE(dynamic_cast<KinematicSkeletonFilter*>(
                  filterOf(R"("Filter": { "Kinematic": "", )" + kinematicJson + "}")),
              nullptr);
    EXPECT_NE(dynamic_cast<CombinationSkeletonFilter*>(filterOf(
                  R"("Filter": { "CombinationFilter": [ { "Kinematic": {)" + kinematicJson +
                  R"(} }, { "FABRIK": { "SkeletonFile": "fabrik.xml" } } ] })")),
              nullptr);
    EXPECT_NE(dynamic_cast<KinematicSkeletonFilter*>(filterOf(R"(<postProcessing>
                  <filter type="kinematicFilter" loader="XMLSkeletonLoader"
                          skeletonFile="kinematic_model.xml" limitsBoneFile="kinematic_limits.xml"
                          cfgFile="kinematic_binds.xml"/></postProcessing>)")),
              nullptr);

    // One creator keeps the first model that it loaded, whatever a later filter names.
    EXPECT_NE(dynamic_cast<FABRIKFilter*>(
                  filterOf(R"("Filter": { "FABRIK": "", "SkeletonFile": "fabrik.xml" })")),
              nullptr);
    // There is no such file, and the filter is built only because the JSON creator still holds the
    // model from an earlier load of this test. The order matters: on its own this statement would
    // fail.
    EXPECT_NE(dynamic_cast<FABRIKFilter*>(
                  filterOf(R"("Filter": { "FABRIK": "", "SkeletonFile": "missing.xml" })")),
              nullptr);
}

TEST_F(Loading, DamagedConfigurationsAreRefusedByNameAndLeaveTheConfigUsable)
{
    const std::string notXml = "<config><skeletonizer></config>";
    // The damaged models are made from the good one by a single change, so each has just one
    // reason to be refused.
    const std::string fabrik = utils::io::readFile(testing::dataDirectory() + "fabrik.xml").value();
    const std::string armA = R"(<bone id="4"/> <bone id="5"/> <bone id="6"/> <bone id="16"/>)";
    // The first copy loses a bone length and the second names a bone 99 in an arm. The third keeps
    // one bone in that arm, where the human model needs three or more.
    write("lengthless_fabrik.xml", testing::replaced(fabrik, R"(<length value="214"/>)", ""));
    write("unknown_fabrik.xml", testing::replaced(fabrik, armA, R"(<bone id="99"/>)"));
    write("armless_fabrik.xml", testing::replaced(fabrik, armA, R"(<bone id="4"/>)"));

    struct Case {
        std::string name, text, expected;
    };
    // The expected text is a part of the message: a file name, a key or its path, or the start of
    // a fixed sentence. For XML that cannot be parsed it is "false", because load then returns
    // false without throwing.
    for (const Case& c : {
             Case{"no.config", "", "no.config"},
             Case{"comment.config", "{ /* never closed }", "comment.config"},
             Case{"no_zps.config", R"({ "Skeletonization": { "Type": "Unbuilt" }, "Unbuilt": {} })",
                  "Segmentation.ZPS"},
             Case{"zero_zps.config", jsonWith("", "0"), "Segmentation.ZPS"},
             Case{"no_type.config", R"({ "Segmentation": { "ZPS": 500 } })",
                  "Skeletonization.Type"},
             Case{"no_section.config",
                  R"({ "Segmentation": { "ZPS": 500 }, "Skeletonization": { "Type": "X" } })", "X"},
             Case{"filter.config", jsonWith(R"("Filter": { "Bilateral": "" })"), "Bilateral"},
             Case{"median.config", jsonWith(R"("Filter": { "Median": "" })"), "HistorySize"},
             Case{"step.config", jsonWith(R"("Filter": { "CombinationFilter": [ {} ] })"),
                  "CombinationFilter"},
             Case{"confidence.config",
                  jsonWith(R"("Filter": { "Confidence": "", "ConfidenceThreshold": 0.5,
                                          "CorrectHandsConfidence": "yes" })"),
                  "CorrectHandsConfidence"},
             Case{"loader.config",
                  jsonWith(R"("Filter": { "Kinematic": "", "Loader": "XMLSkeletonLoader" })"),
                  "Loader"},
             Case{"binds.config", jsonWith(R"("Filter": { "Kinematic": "",
                    "Loader": "PtreeSkeletonLoader", "SkeletonFile": "kinematic_model.xml",
                    "LimitsBone": "kinematic_limits.xml", "CfgFile": "missing.xml" })"),
                  "XMLKinematicSkeletonFilter cannot open filter config file: "},
             Case{"model.config", jsonWith(R"("Filter": { "Kinematic": "",
                    "Loader": "PtreeSkeletonLoader", "SkeletonFile": "missing.xml",
                    "LimitsBone": "kinematic_limits.xml", "CfgFile": "kinematic_binds.xml" })"),
                  "Can not load skeleton from file: "},
             Case{"bad.xml", notXml, "false"},
             Case{"none.xml", "", "false"},
             Case{"no_sensor.xml", xmlWith("", ""), "sensor_parameters"},
             Case{"no_fy.xml", xmlWith("", R"(<sensor_parameters fx="500"/>)"), "fy"},
             Case{"zero_fx.xml", xmlWith("", R"(<sensor_parameters fx="0" fy="500"/>)"), "fx"},
             Case{"zero_fy.xml", xmlWith("", R"(<sensor_parameters fx="500" fy="0"/>)"), "fy"},
             Case{"no_skeletonizer.xml", R"(<config><sensor_parameters fx="1" fy="1"/></config>)",
                  "skeletonizer"},
             Case{"no_filter.xml", xmlWith("<postProcessing/>"), "filter"},
             Case{"no_type.xml", xmlWith("<postProcessing><filter/></postProcessing>"), "type"},
             Case{"empty_bool.xml", xmlWith(R"(<postProcessing><filter type="confidenceFilter"
                              confidenceThreshold="0.5" correctHandsConfidence=""/>
                              </postProcessing>)"),
                  "correctHandsConfidence"},
             Case{"lengthless.xml", fabrikFilter("lengthless_fabrik.xml"),
                  "Can not load skeleton from file: "},
             Case{"unknown.xml", fabrikFilter("unknown_fabrik.xml"),
                  "Can not load skeleton from file: "},
             Case{"armless.xml", fabrikFilter("armless_fabrik.xml"), "armless_fabrik.xml"},
         }) {
        // The cases share one Config, so each runs after the failures before it. A case with a
        // good XML FABRIK model must not be put before the damaged ones, since the creator would
        // keep that model and not read their files.
        SCOPED_TRACE(c.name);
        const std::string error = load(c.name, c.text);
        EXPECT_THAT(error, HasSubstr(c.expected));
        // Reaching the unregistered skeletonizer would mean that the damage had gone unnoticed.
        EXPECT_THAT(error, ::testing::Not(HasSubstr("key: Unbuilt")));
    }

    // A good file after all of these: the objects of the failed loads are gone and all is built,
    // with the caller's focal length. A second load takes the file's.
    const std::string sample =
        utils::io::readFile(testing::sampleDirectory() + "halvane.config").value();
    // An empty text means success. The test ends here otherwise, because the lines below use what
    // this load built.
    ASSERT_EQ(loadFrom(testing::sampleDirectory(), "halvane.config", sample, 520), "");
    // This is a reference, so after the second load it shows the new state and not a copy of the
    // old.
    const SkeletonPipeline& pipeline = config.getPipeline();
    EXPECT_TRUE(pipeline.skeletonizer && pipeline.filter && pipeline.normalizer &&
                pipeline.coordConverter);
    EXPECT_EQ(pipeline.coordConverter->fx(), 520);
    // Called directly and without setting a focal length, so that a leftover 520 from the load
    // above would show in the next line.
    ASSERT_TRUE(config.load(pipeline.path, testing::sampleDirectory()));
    EXPECT_NEAR(pipeline.coordConverter->fx(), 575.7, 1e-4);
}

} // namespace
} // namespace qel::config
