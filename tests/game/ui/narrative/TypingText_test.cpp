#include "game/ui/narrative/TypingText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorva {
namespace {

// What shows after each step of a frame's time, in bytes.
std::vector<std::size_t> typedLengths(const std::string& text, float step, int steps) {
    TypingText typing(text);
    std::vector<std::size_t> lengths;
    for (int i = 0; i < steps; ++i) {
        typing.advance(step);
        lengths.push_back(typing.shown().size());
    }
    return lengths;
}

TEST(TypingText, TypesWholeCodePointsAtSixtyASecond) {
    struct Case {
        const char* name;
        std::string text;
        float step;
        std::vector<std::size_t> lengths;
    };
    const Case cases[] = {
        {"ASCII at 20 fps: three a frame", "abcdefgh", 0.05f, {3, 6, 8, 8}},
        {"ASCII at 120 fps: one every other frame", "abc", 1.0f / 120.0f, {0, 1, 1, 2}},
        {"Japanese: three bytes a code point", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88", 0.05f, {9, 12}},
        {"mixed widths", "a\xC3\xA9\xF0\x9F\x9A\x80z", 1.0f / 60.0f, {1, 3, 7, 8}},
        // A broken sequence still types through, a byte at a time where it
        // breaks, and never stalls.
        {"stray continuation byte", "a\x80" "b", 1.0f / 60.0f, {1, 2, 3}},
        {"lead byte cut short", "\xE3\x81" "a", 1.0f / 60.0f, {2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typedLengths(c.text, c.step, static_cast<int>(c.lengths.size())), c.lengths) << c.name;
    }
}

TEST(TypingText, StopsAtTheEndOrWhenCompletedAndIgnoresTimeThatDoesNotRun) {
    TypingText typing("\xE3\x81\x82\xE3\x81\x84");
    EXPECT_TRUE(typing.isTyping());
    EXPECT_FALSE(typing.advance(0.0f));
    EXPECT_FALSE(typing.advance(-1.0f));
    EXPECT_EQ(typing.shown(), "");
    EXPECT_TRUE(typing.advance(1.0f / 60.0f));
    EXPECT_EQ(typing.shown(), "\xE3\x81\x82");
    typing.complete();
    EXPECT_FALSE(typing.isTyping());
    EXPECT_EQ(typing.shown(), typing.text());
    EXPECT_FALSE(typing.advance(1.0f));

    // A huge step ends the text; an empty text has nothing to type.
    TypingText hurried("abc");
    EXPECT_TRUE(hurried.advance(1e30f));
    EXPECT_FALSE(hurried.isTyping());
    EXPECT_EQ(hurried.shown(), "abc");
    EXPECT_FALSE(TypingText("").isTyping());
}

} // namespace
} // namespace zorva
