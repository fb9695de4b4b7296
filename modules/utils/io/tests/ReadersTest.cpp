/*
 * Checks the JSON, XML and binary readers on small inputs, mostly held in memory: which values
 * they accept, which they refuse, and whether their errors name the file and the place.
 */
#include "io/BinaryReader.h"
#include "io/Json.h"
#include "io/Xml.h"
#include "testing/Errors.h"
#include "testing/Files.h"

#include <gmock/gmock.h>

#include <locale>

namespace qel::utils::io {
namespace {

using ::testing::AllOf;
using testing::errorOf;
using ::testing::HasSubstr;

TEST(Json, SkipsCommentsButNotTheirLookalikesInStrings)
{
    // The comments hold a lone quote and a brace, which must count neither as a string nor as
    // nesting. The string holds both comment openers and ends in an escaped backslash, so the
    // quote after it does close it.
    const JsonNode root = JsonNode::parse(R"({ // a "quote and a byte that is no UTF-8: )"
                                          "\xff\n"
                                          R"("a": { /* { */ "url": "x//y\"/*z\\", "n": 3 } })");
    EXPECT_EQ(root.get<std::string>("a.url"), "x//y\"/*z\\");
    EXPECT_EQ(root.child("a").children().at(1).name(), "n");
    EXPECT_EQ(root.with("a.n", "4").get<int>("a.n"), 4);
    EXPECT_EQ(root.get<int>("a.n"), 3);
}

TEST(Json, ErrorsNameTheFileAndThePlace)
{
    const JsonNode a = JsonNode::parse(R"({"a": {"real": 5.0, "huge": 1e99}})", "f").child("a");
    EXPECT_EQ(errorOf([&] { a.get<int>("b.c"); }), "f: No such node (a.b.c)");
    EXPECT_THAT(errorOf([&] { a.get<int>("real"); }), HasSubstr("f: \"a.real\""));
    EXPECT_THAT(errorOf([&] { a.get<float>("huge"); }), HasSubstr("f: \"a.huge\""));
    EXPECT_EQ(a.get<int>("real", 7), 7);

    // Each text fails on its second line, which Boost writes as "f(2)". The first shows that a
    // removed comment keeps its line end; the last must be refused before Boost recurses into it.
    for (const std::string& text : {std::string("/*\n*/ {,}"), std::string("{}\n/* open"),
                                    '\n' + std::string(1'000'000, '[')})
        EXPECT_THAT(errorOf([&] { JsonNode::parse(text, "f"); }), HasSubstr("f(2)"));
    EXPECT_THAT(errorOf([] { JsonNode::load("/"); }), HasSubstr("/: cannot open"));
}

TEST(Xml, ReadsAttributesAndLists)
{
    const XmlNode root =
        XmlNode::parse("<r n='1750.9' on='Yes'><x/><!-- <a> --><a/><b/></r>").child("r");
    EXPECT_EQ(root.get<int>("n"), 1750);
    EXPECT_TRUE(root.get<bool>("on"));
    EXPECT_EQ(root.get<float>("absent", 2), 2);
    // The commented `<a>` is not counted, and `<b/>` is, as a later sibling.
    ASSERT_EQ(root.children("a").size(), 2u);
    EXPECT_EQ(root.children("a").back().name(), "b");
}

TEST(Xml, ErrorsNameTheFileAndThePlace)
{
    const XmlNode root = XmlNode::parse("\n<r on='' x='nan'/>", "f").child();
    // A fallback replaces only a missing attribute, so the empty one still throws.
    EXPECT_THAT(errorOf([&] { root.get<bool>("on", true); }), HasSubstr("f:2: <r> \"on\""));
    EXPECT_THAT(errorOf([&] { root.get<double>("x"); }), HasSubstr("f:2: <r> \"x\""));
    EXPECT_THAT(errorOf([&] { root.child("c"); }), AllOf(HasSubstr("f:2"), HasSubstr("<c>")));

    std::string deep;
    for (int level = 0; level < 500'000; ++level)
        deep += "<a>";
    // Covers an empty text, a wrong end tag and nesting far beyond `MAX_NESTING`.
    for (const std::string& text : {std::string(), std::string("<a><b></a>"), deep})
        EXPECT_THAT(errorOf([&] { XmlNode::parse(text, "f"); }), HasSubstr("f:"));
}

TEST(Numbers, IgnoreTheHostsLocale)
{
    struct DecimalComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet and deletes it. The old global locale is put back below, so
    // that later tests do not run with a decimal comma.
    const std::locale before = std::locale::global({std::locale::classic(), new DecimalComma});
    // The fallback of 0 differs from the expected value, so a failed conversion cannot pass
    // unnoticed.
    EXPECT_EQ(JsonNode::parse(R"({"x": 0.850})").get<double>("x", 0), 0.85);
    EXPECT_EQ(XmlNode::parse("<r x='0.850'/>").child().get<double>("x"), 0.85);
    std::locale::global(before);
}

TEST(BinaryReader, RefusesCountsBeyondTheFileBeforeAllocating)
{
    const testing::TemporaryDirectory directory;
    // The length is given because the data contains a zero byte, at which a plain literal would
    // end.
    BinaryReader reader(directory.write("data.bin", std::string("\x01\x02\x03\x00\x04", 5)));
    EXPECT_EQ(reader.read<uint16_t>(), 0x0201);
    // Times 2 bytes, this count would wrap to 0 in 64 bits. The refusal must consume nothing: the
    // next read still finds 03 00, which is 3, and leaves one byte, too few for the last read.
    EXPECT_THAT(errorOf([&] { reader.readArray<int16_t>(uint64_t{1} << 63); }),
                HasSubstr("data.bin"));
    EXPECT_EQ(reader.readArray<int16_t>(1), std::vector<int16_t>{3});
    EXPECT_THROW(reader.read<int16_t>(), std::ios_base::failure);
    EXPECT_THROW(BinaryReader{directory.path()}, std::ios_base::failure);
}

} // namespace
} // namespace qel::utils::io
