/*
 * Exercises the regular expressions and string formatting, first through the C functions and then
 * through scripts. The C matcher works on a compiled SQRex that the caller frees, and reports
 * matches as pointers into the searched text. The formatter takes its arguments from the VM stack.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "StdlibFixture.h"

namespace {

TEST(SqstdString, RexCApiSearchesAndReportsSubexpressions) {
    const SQChar* error = nullptr;
    SQRex* rex = sqstd_rex_compile("(\\d+)-(\\a+)", &error);
    ASSERT_NE(rex, nullptr) << error;
    const char* text = "ref 42-abc!";
    const SQChar* begin = nullptr;
    const SQChar* end = nullptr;
    ASSERT_TRUE(sqstd_rex_search(rex, text, &begin, &end));
    // "ref " takes four characters and "42-abc" six, so the match spans 4 to 10, the end being
    // exclusive.
    EXPECT_EQ(begin - text, 4);
    EXPECT_EQ(end - text, 10);
    // The whole match counts as subexpression 0, so two groups make three and index 3 is out of
    // range.
    EXPECT_EQ(sqstd_rex_getsubexpcount(rex), 3);
    SQRexMatch sub;
    ASSERT_TRUE(sqstd_rex_getsubexp(rex, 2, &sub));
    EXPECT_EQ(std::string(sub.begin, static_cast<std::size_t>(sub.len)), "abc");
    EXPECT_FALSE(sqstd_rex_getsubexp(rex, 3, &sub));
    EXPECT_TRUE(sqstd_rex_match(rex, "7-x"));
    // A match must cover the whole string, so the trailing space spoils it; a search would not
    // mind.
    EXPECT_FALSE(sqstd_rex_match(rex, "7-x "));
    // The range ends before the hyphen, leaving only "ref 42".
    ASSERT_TRUE(sqstd_rex_searchrange(rex, text, text + 6, &begin, &end) == SQFalse);
    sqstd_rex_free(rex);
}

TEST(SqstdString, RexCompileErrorIsReported) {
    const SQChar* error = nullptr;
    EXPECT_EQ(sqstd_rex_compile("a(b", &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_GT(std::strlen(error), 0u);
}

TEST(SqstdString, FormatFromCUsesTheStackArguments) {
    sqtest::Machine m;
    SQInteger top = sq_gettop(m.v);
    sq_pushstring(m.v, "%s=%d (%.1f)", -1);
    sq_pushstring(m.v, "x", -1);
    sq_pushinteger(m.v, 12);
    sq_pushfloat(m.v, 0.5f);
    SQChar* out = nullptr;
    SQInteger len = 0;
    // top + 1 is the position of the format string; its arguments lie directly above it in order.
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(m.v, top + 1, &len, &out)));
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(len)), "x=12 (0.5)");
    sq_settop(m.v, top);
}

TEST(SqstdString, FormatSaturatesFloatsBeyondTheIntegerRange) {
    sqtest::Machine m;
    EXPECT_TRUE(m.run("print(format(\"%d %d\", 1e30, -1e30));"));
    EXPECT_EQ(m.captured.out, "9223372036854775807 -9223372036854775808");
}

TEST(SqstdString, PathologicalRegexpRaisesAnErrorInsteadOfHanging) {
    sqtest::Machine m;
    // The nested stars can split sixty letters in a vast number of ways, and with no c in the text
    // each would be tried before giving up.
    EXPECT_TRUE(m.run("try { regexp(\"(a*)*(a*)*(a*)*(a*)*(a*)*c\").search(\"" + std::string(60, 'a') +
                      "\"); print(\"finished\"); } catch (e) { print(\"error\"); }"));
    EXPECT_EQ(m.captured.out, "error");
}

TEST(SqstdString, RegexpOnEmbeddedZeroBytes) {
    sqtest::Machine m;
    EXPECT_TRUE(m.run("local r = regexp(\"b+\").search(\"a\\0bb\"); print(r.begin + \",\" + r.end);"));
    // The zero byte counts as one character, so the two b's occupy 2 and 3.
    EXPECT_EQ(m.captured.out, "2,4");
}

}  // namespace
