/*
 * Checks how a time-of-flight device is told from its creation info, and how the configuration
 * directory keeps its path and reports a file that it cannot read.
 */
#include "Exporters/ConfigurationDirectory.h"
#include "Exporters/TimeOfFlight.h"

#include "testing/Files.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qel::module {
namespace {

TEST(TimeOfFlight, NamesAnyListedVendorWithAnyListedProduct)
{
    // The vendor alone does not decide: 0b05 passes with 182c but not with 1234. Text too short to
    // hold both ids is no match, not an error.
    const struct {
        const char* creationInfo;
        bool timeOfFlight;
    } cases[] = {
        {"0b05/182c@1/4", true},
        {"0451:0422", true},
        {"0bda_9103", true},
        {"0b05/1234@1/4", false},
        {"045e/02ae@1/5", false},
        {"0b0", false},
        {"", false},
        {"ASUS Xtion2", true},
        {"ASUS Xtion", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(isTimeOfFlightDevice(each.creationInfo), each.timeOfFlight) << each.creationInfo;
}

TEST(ConfigurationDirectory, IsRememberedAndEndsWithTheSeparator)
{
    ConfigurationDirectory directory;
    EXPECT_THROW(directory.update(nullptr), std::runtime_error);
    directory.update("/etc/halvane");
    EXPECT_EQ(directory.configurationFile(), "/etc/halvane/./halvane.config");
    // Null keeps the path once there is one; before the first path the same call throws.
    directory.update(nullptr);
    EXPECT_EQ(directory.path(), "/etc/halvane/");
    directory.update("/opt/halvane/");
    EXPECT_EQ(directory.path(), "/opt/halvane/");
}

TEST(ConfigurationDirectory, NamesTheFileThatItCannotRead)
{
    const testing::TemporaryDirectory temporary;
    ConfigurationDirectory directory;
    directory.update(temporary.path().c_str());
    // The missing file has to come first, since the second pass writes one, with JSON that breaks
    // off. Both must give the same message.
    for (const char* content : {static_cast<const char*>(nullptr), "{ \"Segmentation\": "}) {
        if (content)
            temporary.write("halvane.config", content);
        try {
            directory.readConfiguration();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "Error parsing config: " + directory.configurationFile());
        }
    }
}

} // namespace
} // namespace qel::module
