/*
 * Fixes how the lenient readers treat JSON that is missing, too short or of the wrong type: they
 * give a fallback or zero where a strict reader might fail. The tests parse small texts and
 * compare the results exactly.
 */
#include "game/app/LenientJson.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/JsonUtils.h"

namespace zorva {
namespace {

Json::Value parsed(const std::string& text) { return grelt::JsonUtils::fromString(text); }

// Elements over the fallback's in their places: what is missing keeps the
// fallback, what is not a number reads 0, anything but an array keeps all.
TEST(LenientJsonTest, NumbersOverwriteTheFallbackElementByElement) {
    struct Case {
        const char* json;
        glm::vec3 expected;
    };
    // Three different values that appear in none of the inputs, so a result shows which elements
    // were kept. For example, [1] gives (1, 8, 9).
    const glm::vec3 fallback(7.0f, 8.0f, 9.0f);
    const Case cases[] = {
        {R"({"v": [1, 2, 3, 4]})", {1, 2, 3}},
        {R"({"v": [1]})", {1, 8, 9}},
        {R"({"v": [1, "x", true]})", {1, 0, 0}},
        {R"({"v": []})", fallback},
        {R"({"v": 5})", fallback},
        {R"({"v": "1,2,3"})", fallback},
        {R"({})", fallback},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lenient::readNumbers<3>(parsed(c.json), "v", fallback), c.expected) << c.json;
    }
}

TEST(LenientJsonTest, ARangeStartsFromZeroAndAnIntegerFromItsFallback) {
    EXPECT_EQ(lenient::readRange(parsed(R"({"r": [2.5, 4]})"), "r"), glm::vec2(2.5f, 4.0f));
    // A missing second element stays 0, so a one-element range can end below its start.
    EXPECT_EQ(lenient::readRange(parsed(R"({"r": [2.5]})"), "r"), glm::vec2(2.5f, 0.0f));
    EXPECT_EQ(lenient::readRange(parsed(R"({"r": null})"), "r"), glm::vec2(0.0f));
    EXPECT_EQ(lenient::readInt(parsed(R"({"n": 12})"), "n", 3), 12);
    // The fraction is cut off, not rounded: 12.9 gives 12. The string "12" below is not converted
    // and yields the fallback 3.
    EXPECT_EQ(lenient::readInt(parsed(R"({"n": 12.9})"), "n", 3), 12);
    EXPECT_EQ(lenient::readInt(parsed(R"({"n": "12"})"), "n", 3), 3);
    EXPECT_EQ(lenient::readInt(parsed(R"({})"), "n", 3), 3);
}

} // namespace
} // namespace zorva
