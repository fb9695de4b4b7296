/*
 * Loads small colour tables from a temporary directory and checks both lookups and the errors.
 * `TABLE` is the valid model: the failure cases change one spot in it or replace it outright, and
 * each message has to name the file. The errors with a fixed text have a test of their own, which
 * also checks their exact type.
 */
#include "colorclasses/ColorClasses.h"

#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

#include <typeinfo>

namespace qel::utils::colorclasses {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The header's own entry for class 1 must be ignored, class 2 appears twice, and classes 3 and 0
// share a colour written in different case.
const std::string TABLE = R"(<any>
    <header count="4"><part class="1" col="111111"/></header>
    <group><part class="3" col="ff8000"/><other class="2" col="000001"/></group>
    <more><part class="0" col="FF8000"/><part class="2" col="0a0b0c"/></more>
</any>)";

TEST(ColorClasses, ReadsTheGroupsAfterTheHeaderBothWays)
{
    const testing::TemporaryDirectory directory;
    ColorClasses table;
    // Loading 32 classes first shows that the second load starts from an empty table.
    table.loadFromFile(testing::dataDirectory() + "colors.xml");
    EXPECT_EQ(table.size(), 32);
    EXPECT_EQ(table.colorToClass.size(), 32u);

    EXPECT_EQ(table.loadFromFile(directory.write("colors.xml", TABLE)), 1);
    const ClassColor orange{255, 128, 0};
    EXPECT_THAT(table.classColors,
                ElementsAre(orange, ClassColor{0, 0, 0}, ClassColor{10, 11, 12}, orange));
    // Class 3 is read before class 0, so it keeps the shared colour.
    EXPECT_EQ(table.colorToClass.at(orange), 3);
    // Orange, 000001 and 0a0b0c: the colour that class 2 had first stays in the map.
    EXPECT_EQ(table.colorToClass.size(), 3u);
}

TEST(ColorClasses, NamesTheFileThatItRefuses)
{
    using testing::replaced;
    // Class 4 is the first index outside a count of 4, and two billion is above the limit on
    // classes.
    const std::pair<std::string, std::string> cases[] = {
        {"", "\" not found"},
        {"<any><header>", "\" not found"},
        {"<any/>", "<any>"},
        {replaced(TABLE, "count", "size"), "count"},
        {replaced(TABLE, "count=\"4", "count=\"2000000000"), "count"},
        {replaced(TABLE, "class=\"3", "class=\"4"), "class"},
        {replaced(TABLE, "ff8000", "ff8g00"), "not hexadecimal"},
    };
    const testing::TemporaryDirectory directory;
    for (const auto& [content, problem] : cases) {
        const std::string path = directory.write("colors.xml", content);
        EXPECT_THAT(testing::errorOf([&] { ColorClasses().loadFromFile(path); }),
                    AllOf(HasSubstr(path), HasSubstr(problem)))
            << content;
    }
    EXPECT_THROW(ColorClasses().loadFromFile(directory.path() + "none"), FileNotFoundException);
}

TEST(ColorClasses, GivesItsFixedTextsAsPlainErrorsFollowedByTheFile)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<!-- nothing -->", "No root"},
        {testing::replaced(TABLE, "ff8000", "ff800"), "color.size() != 6"},
        {testing::replaced(TABLE, "0a0b0c", "0a0b0c0"), "color.size() != 6"},
    };
    const testing::TemporaryDirectory directory;
    for (const auto& [content, text] : cases) {
        SCOPED_TRACE(content);
        const std::string path = directory.write("colors.xml", content);
        try {
            ColorClasses().loadFromFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            // The exact type is compared because this handler would also take the module's derived
            // exceptions.
            EXPECT_EQ(typeid(error), typeid(std::runtime_error));
            EXPECT_EQ(error.what(), text + ": " + path);
        }
    }
}

} // namespace
} // namespace qel::utils::colorclasses
