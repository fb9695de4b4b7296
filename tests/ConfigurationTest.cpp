/*
 * Checks that node creation fails with a telling message on the error stream when the
 * configuration or the depth node's field of view is unusable. The first test builds a directory
 * for each faulty configuration and creates nodes from it through create(); the second breaks a
 * mock sensor's field of view before or between the creation of nodes. Both also tell a failure of
 * the scene analyzer from one of the user generator that stands on it.
 */
#include "support/Runtime.h"

#include "testing/Files.h"

#include <gtest/gtest.h>

#include <XnPropNames.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace qel::runtime {
namespace {

std::string sampleConfiguration()
{
    std::ifstream file(testing::sampleDirectory() + "halvane.config");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// Creates `T` on a mock sensor and returns the status and what was written to the error stream.
template <typename Node>
std::pair<XnStatus, std::string> create(const std::string& configurationDir)
{
    // The locals go in reverse order, so the node is released before its context and the
    // registration outlasts both.
    const Registration registration(configurationDir);
    MockSensor sensor(scene::Camera{});
    Node node;
    ::testing::internal::CaptureStderr();
    const XnStatus status = node.Create(sensor.context());
    return {status, ::testing::internal::GetCapturedStderr()};
}

TEST(Configuration, AFaultIsNamedAndTheNodeRefused)
{
    const std::string sample = sampleConfiguration();
    const struct {
        const char* name;
        std::optional<std::string> content; ///< None for no file.
        const char* message;                ///< "" for the file's name.
    } cases[] = {
        {"missing", std::nullopt, ""},
        {"not JSON", "{ \"Segmentation\": ", ""},
        {"no segmentation key", R"({ "Segmentation": { "Type": "StereoSegmentation" } })",
         "Segmentation"},
        {"no number of users", testing::replaced(sample, "\"ActiveUsers\": 5", "\"ActiveUser\": 5"),
         "Skeletonization.ActiveUsers"},
    };
    // Each round starts from the sample's files and then replaces or removes the configuration
    // alone, so nothing else can cause the failure.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        testing::TemporaryDirectory directory;
        directory.linkFilesOf(testing::sampleDirectory());
        if (each.content)
            directory.write("halvane.config", *each.content);
        else
            std::remove((directory.path() + "halvane.config").c_str());
        // The directory's path already ends in a separator, so the expected name contains "/./".
        const std::string message =
            *each.message ? std::string(each.message)
                          : "Error parsing config: " + directory.path() + "./halvane.config";

        // The user generator stands on a scene analyzer, so either may be the one that fails.
        const auto [status, errors] = create<xn::UserGenerator>(directory.path());
        EXPECT_EQ(status, XN_STATUS_ERROR);
        EXPECT_NE(errors.find(message), std::string::npos) << errors;
        // Holds for the last case alone, as the sample's own key has an s before the quote. The
        // scene analyzer accepts that configuration, which shows that the user generator itself
        // refused it.
        if (each.content && each.content->find("ActiveUser\"") != std::string::npos) {
            EXPECT_EQ(create<xn::SceneAnalyzer>(directory.path()).first, XN_STATUS_OK);
        }
    }
}

TEST(Configuration, ADepthNodeWithoutAUsableFieldOfViewIsRefused)
{
    const Registration registration(testing::sampleDirectory());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs a case of its own because it compares false with every number, so a test for
    // values of 0 or less would let it pass.
    for (const XnFieldOfView fieldOfView :
         {XnFieldOfView{0, 0}, XnFieldOfView{-1, -0.8}, XnFieldOfView{nan, nan}}) {
        SCOPED_TRACE(fieldOfView.fHFOV);
        // A failed ASSERT in here leaves only the lambda, not the test.
        const auto setFieldOfView = [&](MockSensor& sensor) {
            ASSERT_EQ(sensor.depth().SetGeneralProperty(XN_PROP_FIELD_OF_VIEW, sizeof fieldOfView,
                                                        &fieldOfView),
                      XN_STATUS_OK);
        };
        const auto countOf = [](const std::string& text, const std::string& part) {
            size_t count = 0;
            for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
                ++count;
            return count;
        };

        MockSensor sensor(scene::Camera{});
        setFieldOfView(sensor);
        xn::SceneAnalyzer analyzer;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(analyzer.Create(sensor.context()), XN_STATUS_ERROR);
        // Exactly one message is expected, so a repeated report fails as well. Fetching the text
        // also ends the capture, which has to happen before the next one starts.
        EXPECT_EQ(countOf(::testing::internal::GetCapturedStderr(), "field of view"), 1u);

        // The user generator reads the field of view for itself, also over a scene node that
        // has been made before.
        MockSensor later(scene::Camera{});
        ASSERT_EQ(analyzer.Create(later.context()), XN_STATUS_OK);
        // Broken only after the scene analyzer exists, so the failure below can only be the user
        // generator's own.
        setFieldOfView(later);
        xn::UserGenerator users;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(users.Create(later.context()), XN_STATUS_ERROR);
        EXPECT_EQ(countOf(::testing::internal::GetCapturedStderr(), "field of view"), 1u);
        // The analyzer was declared before the context it now belongs to and would outlive it at
        // the end of the round.
        analyzer.Release();
    }
}

} // namespace
} // namespace qel::runtime
