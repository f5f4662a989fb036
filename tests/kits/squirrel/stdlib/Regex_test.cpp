/*
 * Checks compiling, whole-text matching and searching in the regular expression engine. A test
 * compiles its pattern, then calls match, which has to consume the entire text, or search, which
 * takes the leftmost hit from a start offset. Both leave group offsets in captures(), which the
 * tests read after a Match result. Further tests cover patterns that must be refused and inputs
 * that are costly in steps or depth.
 */
#include "kits/squirrel/stdlib/Regex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sqstd::Regex;

// EXPECT_TRUE records a failed compile without stopping the test, so the result can be null;
// ASSERT_TRUE(re) in a caller is what ends the test then.
std::unique_ptr<Regex> compileOk(const std::string& pattern) {
    std::string error;
    auto re = Regex::compile(pattern, error);
    EXPECT_TRUE(re) << pattern << ": " << error;
    return re;
}

struct MatchCase {
    const char* pattern;
    const char* text;
    bool whole;
};

// Some rows depend on backtracking or on ending an empty loop: "(a|ab)c" on "abc" first takes "a",
// fails to find c at "b", and has to return for "ab"; "(a*)*" on "b" has an inner part that can
// match nothing, so the outer repeat must not spin. In "[]a]+" the leading ] is a member of the
// set, and "**" is a literal star, repeated.
TEST(Regex, WholeTextMatch) {
    const MatchCase cases[] = {
        {"abc", "abc", true},         {"abc", "abcd", false},        {"a.c", "a\nc", true},
        {"a*", "", true},             {"a+", "", false},             {"a+b", "aaab", true},
        {"colou?r", "color", true},   {"colou?r", "colour", true},   {"colou?r", "colouur", false},
        {"a{3}", "aaa", true},        {"a{3}", "aa", false},         {"a{2,}", "aaaaa", true},
        {"a{2,3}", "aaaa", false},    {"a{2,3}", "aa", true},        {"(ab)+", "ababab", true},
        {"cat|dog", "dog", true},     {"cat|dog", "cow", false},     {"(?:x|y)z", "yz", true},
        {"[a-c]+", "abcabc", true},   {"[^a-c]+", "xyz", true},      {"[^a-c]+", "xaz", false},
        {"[]a]+", "]a]", true},       {"[a-]+", "-a-", true},        {"\\d+\\.\\d+", "3.14", true},
        {"\\w+", "foo_bar9", true},   {"\\W", "!", true},            {"\\s\\S", " x", true},
        {"\\a+", "Hello", true},      {"\\A", "1", true},            {"\\x+", "DeadBeef09", true},
        {"\\X", "g", true},           {"\\p+", "!?;", true},         {"\\P", "a", true},
        {"\\c", "\t", true},          {"\\C", "a", true},            {"\\l+", "abc", true},
        {"\\u+", "ABC", true},        {"\\l", "A", false},           {"a\\tb", "a\tb", true},
        {"a\\nb", "a\nb", true},      {"\\.", "x", false},           {"\\(\\)", "()", true},
        {"^ab$", "ab", true},         {"(a*)*", "b", false},         {"(a*)*b", "b", true},
        {"(a|ab)c", "abc", true},     {"[\\d_]+", "1_2", true},      {"x{0}", "", true},
        // a repeat at the very start has nothing to repeat and stands for itself
        {"*a", "*a", true},           {"**", "***", true},           {"+?", "", true},
        {"?", "?", true},
    };
    for (const auto& c : cases) {
        auto re = compileOk(c.pattern);
        ASSERT_TRUE(re);
        EXPECT_EQ(re->match(c.text), c.whole ? Regex::Result::Match : Regex::Result::NoMatch)
            << "pattern " << c.pattern << " text " << c.text;
    }
}

TEST(Regex, SearchFindsLeftmostMatchAndCaptures) {
    auto re = compileOk("(\\d+) ([a-zA-Z]+)(\\p)");
    ASSERT_TRUE(re);
    // Three groups plus the whole match, which is entry 0.
    EXPECT_EQ(re->subExpressionCount(), 4u);
    const std::string text = "stuff 123 Test;";
    ASSERT_EQ(re->search(text), Regex::Result::Match);
    const auto& caps = re->captures();
    ASSERT_EQ(caps.size(), 4u);
    // Offsets are half-open, so end - begin is the length: here 6 to 15, nine characters.
    EXPECT_EQ(text.substr(caps[0].begin, caps[0].end - caps[0].begin), "123 Test;");
    EXPECT_EQ(text.substr(caps[1].begin, caps[1].end - caps[1].begin), "123");
    EXPECT_EQ(text.substr(caps[2].begin, caps[2].end - caps[2].begin), "Test");
    EXPECT_EQ(text.substr(caps[3].begin, caps[3].end - caps[3].begin), ";");
}

TEST(Regex, SearchHonoursStartAndAnchors) {
    auto word = compileOk("[a-z]+");
    ASSERT_EQ(word->search("ab 12 cd", 2), Regex::Result::Match);
    // Offsets count from the start of the text, not from the search start of 2.
    EXPECT_EQ(word->captures()[0].begin, 6);
    EXPECT_EQ(word->captures()[0].end, 8);
    // A start beyond the end of the text gives NoMatch instead of an error.
    EXPECT_EQ(word->search("ab", 3), Regex::Result::NoMatch);

    auto anchored = compileOk("^x");
    EXPECT_EQ(anchored->search("ax"), Regex::Result::NoMatch);
    // ^ holds at the offset where the search starts, so x at index 1 matches even though a
    // precedes it.
    EXPECT_EQ(anchored->search("ax", 1), Regex::Result::Match);

    auto tail = compileOk("o$");
    ASSERT_EQ(tail->search("foo boo"), Regex::Result::Match);
    EXPECT_EQ(tail->captures()[0].begin, 6);
}

TEST(Regex, WordBoundaries) {
    auto re = compileOk("\\bcat\\b");
    EXPECT_EQ(re->search("concat"), Regex::Result::NoMatch);
    ASSERT_EQ(re->search("a cat!"), Regex::Result::Match);
    EXPECT_EQ(re->captures()[0].begin, 2);
    auto inner = compileOk("\\Bat");
    ASSERT_EQ(inner->search("at cat"), Regex::Result::Match);
    // The "at" at index 0 is skipped because a word boundary lies before it; the one inside "cat"
    // has c in front.
    EXPECT_EQ(inner->captures()[0].begin, 4);
}

TEST(Regex, GreedyClosuresBacktrack) {
    auto re = compileOk("(.*)-(.*)");
    const std::string text = "a-b-c";
    ASSERT_EQ(re->match(text), Regex::Result::Match);
    EXPECT_EQ(re->captures()[1].end, 3);  // greedy: first group takes "a-b"
    // The first group starts with all five characters and gives them back until a dash follows,
    // which happens at index 3.
    EXPECT_EQ(re->captures()[2].begin, 4);
}

TEST(Regex, GroupsOutsideTheMatchAreUnset) {
    auto re = compileOk("(a)|(b)");
    ASSERT_EQ(re->search("b"), Regex::Result::Match);
    // The first alternative took no part in the match, so its group reports -1 rather than an
    // empty range.
    EXPECT_EQ(re->captures()[1].begin, -1);
    EXPECT_EQ(re->captures()[2].begin, 0);
    EXPECT_EQ(re->captures()[2].end, 1);
}

TEST(Regex, MalformedPatternsReportErrors) {
    // A repeat with nothing before it is literal only at the very start of a pattern; after | or (
    // it is an error, as "a|*" and "(*a)" show.
    for (const char* bad : {"(", "(a", "a)", "[abc", "a|*", "(*a)", "a{", "a{2", "a{3,1}", "\\", "[z-a]", "(?x)",
                            "a{99999}"}) {
        std::string error;
        EXPECT_FALSE(Regex::compile(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(Regex, PathologicalPatternStopsAtTheStepLimit) {
    auto re = compileOk("(a*)*(a*)*(a*)*c");
    ASSERT_TRUE(re);
    // With no c in the text, the nested stars would try a huge number of ways to split the forty
    // a's. The limit has to be set before the search, and running out is reported apart from
    // NoMatch.
    re->setStepLimit(100000);
    EXPECT_EQ(re->search(std::string(40, 'a')), Regex::Result::StepLimit);
}

TEST(Regex, LongInputsDoNotRecurse) {
    auto re = compileOk("(ab)*c");
    std::string text;
    // Makes 200,000 repetitions of the group, enough to exhaust the call stack if each one cost a
    // nested call.
    for (int i = 0; i < 200000; ++i) text += "ab";
    text += 'c';
    EXPECT_EQ(re->match(text), Regex::Result::Match);
}

TEST(Regex, HugeBoundedRepeatIsRejected) {
    std::string error;
    // The nested counts multiply to 1000^4, or 10^12 copies of a, so compile has to refuse the
    // pattern rather than expand it.
    EXPECT_FALSE(Regex::compile("((((a{1000}){1000}){1000}){1000})", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
