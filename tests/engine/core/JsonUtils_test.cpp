/*
 * Pins down how JSON text is read and written: bad input comes back as a null value and not as an
 * exception, good input keeps its types, and written text reads back equal. The parameterised
 * suite takes its broken texts from a table, while the plain tests parse or build one value and
 * inspect it.
 */
#include "engine/core/JsonUtils.h"

#include <gtest/gtest.h>
#include <string>

namespace grelt {
namespace {

class JsonBadInput : public ::testing::TestWithParam<std::string> {};

TEST_P(JsonBadInput, GivesNullWithoutThrowing) {
    Json::Value value;
    // A default Json::Value is null already, so after a throw the null check below would still
    // pass; this line alone catches the exception.
    EXPECT_NO_THROW(value = JsonUtils::fromString(GetParam()));
    EXPECT_TRUE(value.isNull());
}

// The last entry passes a length because a plain C string would stop at the inner zero byte. Its 8
// counts the seven written characters and the literal's own terminator.
INSTANTIATE_TEST_SUITE_P(Table, JsonBadInput,
                         ::testing::Values("", "{", "{\"a\": }", "[1, 2", "{\"a\" 1}", "nul", "\"unterminated",
                                           std::string(5000, '['),  // deeper than the reader allows
                                           std::string("{\"a\":\0}", 8)));

TEST(JsonUtils, ParsesWithCommentsAndAnyTopValue) {
    const Json::Value v = JsonUtils::fromString("// ship\n{ /* speed */ \"speed\": 12.5, \"name\": \"raven\" }");
    ASSERT_TRUE(v.isObject());
    EXPECT_DOUBLE_EQ(v["speed"].asDouble(), 12.5);
    EXPECT_EQ(v["name"].asString(), "raven");
    EXPECT_EQ(JsonUtils::fromString("[1, 2, 3]").size(), 3u);
    EXPECT_EQ(JsonUtils::fromString("42").asInt(), 42);
}

TEST(JsonUtils, WriterIndentsWithTwoBlanks) {
    Json::Value v;
    v["gravity"] = 9;
    EXPECT_EQ(JsonUtils::toString(v), "{\n  \"gravity\" : 9\n}");
    Json::Value nested;
    nested["a"]["b"] = true;
    const std::string text = JsonUtils::toString(nested);
    EXPECT_NE(text.find("\n    \"b\" : true"), std::string::npos) << text;
    EXPECT_EQ(JsonUtils::fromString(text), nested);
}

TEST(JsonUtils, WrittenStringsReadBackAsTheirBytes) {
    // Keys and values that are not valid UTF-8: each byte stays itself, so
    // two keys that differ only in such bytes stay two keys.
    Json::Value v;
    v[std::string("k\xff")] = std::string("v\xfe\xc3");
    v[std::string("k\xfe")] = 2;
    v["caf\xc3\xa9"] = "line\nbreak \"quoted\"";
    const std::string text = JsonUtils::toString(v);
    const Json::Value again = JsonUtils::fromString(text);
    ASSERT_EQ(again.size(), 3u) << text;
    EXPECT_EQ(again, v);
    EXPECT_NE(text.find("\"caf\xc3\xa9\""), std::string::npos) << text;
    EXPECT_NE(text.find("\\n"), std::string::npos) << text;
}

TEST(JsonUtils, AFailedReadSaysWhereOnOneLine) {
    std::string why;
    EXPECT_TRUE(JsonUtils::fromString("{\n  \"a\": [1,\n", &why).isNull());
    EXPECT_EQ(why.rfind("line 3, column 1: ", 0), 0u) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
}

} // namespace
} // namespace grelt
