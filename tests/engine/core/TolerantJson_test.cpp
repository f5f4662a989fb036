#include "engine/core/TolerantJson.h"

#include <gtest/gtest.h>

#include "engine/core/JsonUtils.h"

namespace grelt {
namespace {

// Nesting `depth` lists deep around `inner`.
std::string nested(int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

Json::Value parsed(const std::string& text) {
    std::string why;
    Json::Value value = JsonUtils::fromString(text, &why);
    EXPECT_TRUE(why.empty()) << text << ": " << why;
    return value;
}

// Each value the reader refuses costs only itself: it reads as null where
// it stood, its path and text told, and the rest is the reader's reading.
TEST(TolerantJson, EachValueTheReaderRefusesReadsAsNullWhereItStood) {
    struct Case {
        const char* name;
        std::string text;
        std::string path;
        std::string shown;
        std::string why;
        std::string expected;  // the value read, as the reader reads it
    };
    const Case cases[] = {
        {"a number past the double's range", R"({"a":1,"m_softCurrency":1e400})", "m_softCurrency", "1e400",
         "a number out of range", R"({"a":1,"m_softCurrency":null})"},
        {"a negative one", R"({"b":[-2e308,3]})", "b[0]", "-2e308", "a number out of range", R"({"b":[null,3]})"},
        {"NaN", R"({"m_tiltCalibration":[0.5,NaN,2]})", "m_tiltCalibration[1]", "NaN", "no JSON value",
         R"({"m_tiltCalibration":[0.5,null,2]})"},
        {"Infinity", R"({"x":{"y":-Infinity}})", "x.y", "-Infinity", "no JSON value", R"({"x":{"y":null}})"},
        {"a lone surrogate", R"({"m_languageId":"\ud800","z":"\u00e9"})", "m_languageId", R"("\ud800")",
         "an escape that cannot be read", R"({"m_languageId":null,"z":"\u00e9"})"},
        {"an escape that is none", R"({"s":"a\qb"})", "s", R"("a\qb")", "an escape that cannot be read",
         R"({"s":null})"},
        {"a name that is not all letters", R"({"a b":{"c":1e999}})", R"(["a b"].c)", "1e999", "a number out of range",
         R"({"a b":{"c":null}})"},
        // The reader takes nothing nested past 1,000 levels (the whole text
        // is the first): the innermost list that holds one goes.
        {"nesting 1,001 deep", R"({"deep":)" + nested(1000, "1") + R"(,"e":1})",
         "deep" + [] {
             std::string path;
             for (int i = 0; i < 998; ++i) path += "[0]";
             return path;
         }(),
         "[[1]]", "nested more than 1000 deep", R"({"deep":)" + nested(998, "null") + R"(,"e":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(JsonUtils::fromString(c.text).isNull()) << "the reader refuses it whole";
        const TolerantJson read = TolerantJson::read(c.text);
        EXPECT_EQ(read.failure, "");
        EXPECT_EQ(read.value, parsed(c.expected));
        ASSERT_EQ(read.refused.size(), 1u);
        EXPECT_EQ(read.refused[0].path, c.path);
        EXPECT_EQ(read.refused[0].text, c.shown);
        EXPECT_EQ(read.refused[0].why, c.why);
        EXPECT_FALSE(read.refused[0].name);
        EXPECT_TRUE(read.duplicates.empty());
    }
}

// A lone low surrogate, which the reader takes as a code point no text holds,
// is refused like a lone high one: the value reads as null, a member so
// named is left out. A pair, a high one alone and an escaped backslash
// before "u" are no lone low surrogates.
TEST(TolerantJson, ALoneLowSurrogateIsRefusedLikeALoneHighOne) {
    const TolerantJson value = TolerantJson::read(R"({"m_languageId":"a\udfff","z":"\ud83d\ude00"})");
    EXPECT_EQ(value.value, parsed(R"({"m_languageId":null,"z":"\ud83d\ude00"})"));
    ASSERT_EQ(value.refused.size(), 1u);
    EXPECT_EQ(value.refused[0].path, "m_languageId");
    EXPECT_EQ(value.refused[0].text, R"("a\udfff")");
    EXPECT_EQ(value.refused[0].why, "an escape that cannot be read");
    const TolerantJson name = TolerantJson::read(R"({"\udc00":1,"a":2})");
    EXPECT_EQ(name.value, parsed(R"({"a":2})"));
    ASSERT_EQ(name.refused.size(), 1u);
    EXPECT_TRUE(name.refused[0].name);

    struct Case {
        const char* text;
        bool lone;
    };
    for (const Case& c : {Case{R"("\udfff")", true}, Case{R"("\uDC00x")", true}, Case{R"("\ud83d\ude00")", false},
                          Case{R"("\ud800\udc00\udc00")", true}, Case{R"("\ud800")", false},
                          Case{R"("\\udfff")", false}, Case{R"("\\\udfff")", true}, Case{R"("\u00e9")", false}}) {
        EXPECT_EQ(TolerantJson::escapesALoneLowSurrogate(c.text), c.lone) << c.text;
    }
}

// A member whose name cannot be decoded is left out, the members around it
// kept, wherever it stands among them.
TEST(TolerantJson, AMemberWhoseNameCannotBeReadIsLeftOut) {
    for (const std::string& text : {std::string(R"({"\ud800":2,"a":1,"b":3})"), std::string(R"({"a":1,"\ud800":[2],"b":3})"),
                                    std::string(R"({"a":1,"b":3,"\ud800":{"c":"d"}})")}) {
        SCOPED_TRACE(text);
        const TolerantJson read = TolerantJson::read(text);
        EXPECT_EQ(read.value, parsed(R"({"a":1,"b":3})"));
        ASSERT_EQ(read.refused.size(), 1u);
        EXPECT_TRUE(read.refused[0].name);
        EXPECT_EQ(read.refused[0].path, "");
        EXPECT_EQ(read.refused[0].text, R"("\ud800")");
    }
}

// A name written twice in one object: the last value is read, as the reader
// reads it, and every value written is told in order.
TEST(TolerantJson, ANameWrittenTwiceIsToldWithEveryValue) {
    const TolerantJson read =
        TolerantJson::read(R"({"m_softCurrency":50000,"m_softCurrency":7,"s":{"k":1,"j":0,"k":[2],"k":"3"}})");
    EXPECT_EQ(read.value, parsed(R"({"m_softCurrency":7,"s":{"j":0,"k":"3"}})"));
    ASSERT_EQ(read.duplicates.size(), 2u);
    EXPECT_EQ(read.duplicates[0].path, "s.k");
    EXPECT_EQ(read.duplicates[0].values, (std::vector<std::string>{"1", "[2]", "\"3\""}));
    EXPECT_EQ(read.duplicates[1].path, "m_softCurrency");
    EXPECT_EQ(read.duplicates[1].values, (std::vector<std::string>{"50000", "7"}));
    EXPECT_TRUE(read.refused.empty());
}

// What the reader takes reads the same and tells nothing: its comments,
// trailing commas, byte-order mark, escapes and numbers of every kind.
TEST(TolerantJson, WhatTheReaderTakesReadsTheSame) {
    const std::string texts[] = {
        R"({"ver":10,"m_playerShips":["1","2"],"m_maxEnergy":100.5,"big":18446744073709551615,"neg":-9223372036854775808})",
        "\xEF\xBB\xBF/* a note */ {\"a\": [1, 2, ], // more\n \"b\": {\"c\": null,},}",
        R"({"s":"tab\t\"quoted\" \/ \u00e9 \ud83d\ude00","t":true,"f":false,"e":1.5E+3,"p":+1,"m":-})",
        R"([1e-400, 123456789012345678901234567890, 0.1])",
        R"({"a":1} and then anything)",
        // A whole text that is one scalar is its first token: the rest goes unread.
        "// a note\n3e-0fa\\ulse, \"\\u00e9\"]",
        "nullified",
        // After a comment past a member the reader takes any one token for the comma.
        "{\"a\":\"x\" //\n[ \"b\":1 /**/ 7 \"c\":1e4}",
        nested(1000, ""),
        "{\"raw\":\"a\x01\xff b\"}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        const Json::Value strict = parsed(text);
        const TolerantJson read = TolerantJson::read(text);
        EXPECT_EQ(read.value, strict);
        EXPECT_EQ(read.failure, "");
        EXPECT_TRUE(read.refused.empty());
        EXPECT_TRUE(read.duplicates.empty());
    }
}

// A text whose structure is broken is no JSON at all: nothing to read past.
TEST(TolerantJson, ATextThatIsNotJsonAtAllReadsAsNullAndSaysWhy) {
    for (const std::string& text :
         {std::string(""), std::string("   "), std::string(R"({"a":1)"), std::string(R"({"a" 1})"), std::string("[1 2]"),
          std::string(R"({"a":"open})"), std::string("/* open"), std::string("{,}"), std::string(R"({"a":})"),
          std::string(R"({"a" /* no */ :1})"), std::string("[1,,2]"), std::string(R"({"deep":)" + nested(1001, "1"))}) {
        SCOPED_TRACE(text.substr(0, 60));
        const TolerantJson read = TolerantJson::read(text);
        EXPECT_TRUE(read.value.isNull());
        EXPECT_NE(read.failure, "");
        EXPECT_TRUE(read.refused.empty());
    }
}

// Several refused values, a name twice and the reader's own quirks in one
// text: each costs only itself.
TEST(TolerantJson, ManyRefusalsInOneTextEachCostOnlyThemselves) {
    const TolerantJson read =
        TolerantJson::read(R"({"a":[NaN,1,1e400],"b":"\ud800x","a2":{"k":1,"k":2},"c":tru,"d":[1,],"e":.5})");
    EXPECT_EQ(read.value, parsed(R"({"a":[null,1,null],"b":null,"a2":{"k":2},"c":null,"d":[1],"e":null})"));
    std::vector<std::string> paths;
    for (const TolerantJson::Refused& refused : read.refused) paths.push_back(refused.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"a[0]", "a[2]", "b", "c", "e"}));
    ASSERT_EQ(read.duplicates.size(), 1u);
    EXPECT_EQ(read.duplicates[0].path, "a2.k");
}

} // namespace
} // namespace grelt
