/*
 * Runs scripts on a fresh sqtest::Machine and searches the text its error function captured for
 * the pieces of an error report: the error line, the CALLSTACK frames and the LOCALS. A failing
 * script produces the report while m.run is still unwinding to a false result, so the tests assert
 * that result first and then read m.captured.err. One test instead calls the stack printer from a
 * native function while the script is healthy. The later tests bound the size of the report for
 * deep recursion and for very large values.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include "StdlibFixture.h"

namespace {

TEST(SqstdAux, RuntimeErrorPrintsMessageCallStackAndLocals) {
    sqtest::Machine m;
    ASSERT_FALSE(m.run("local t = {};\n"
                       "function lookup(key) {\n"
                       "  local count = 3;\n"
                       "  return t[key];\n"
                       "}\n"
                       "lookup(\"nope\");\n",
                       "aux.nut"));
    const std::string& err = m.captured.err;
    EXPECT_NE(err.find("AN ERROR HAS OCCURRED [the index 'nope' does not exist]"), std::string::npos) << err;
    EXPECT_NE(err.find("CALLSTACK"), std::string::npos) << err;
    // The frame names the line being executed, not the one where the function starts: the failing
    // return t[key] is the fourth line of the script text, counting its \n marks.
    EXPECT_NE(err.find("*FUNCTION [lookup()] aux.nut line [4]"), std::string::npos) << err;
    EXPECT_NE(err.find("LOCALS"), std::string::npos) << err;
    EXPECT_NE(err.find("[count] 3"), std::string::npos) << err;
    EXPECT_NE(err.find("[key] \"nope\""), std::string::npos) << err;
    // The whole report goes to the error function; the ordinary print output stays empty.
    EXPECT_TRUE(m.captured.out.empty());
}

TEST(SqstdAux, ErrorTextWithPercentSignsIsPrintedVerbatim) {
    sqtest::Machine m;
    // The thrown text holds %s and %d, which would be expanded or read missing arguments if the
    // text itself were used as a printf format.
    ASSERT_FALSE(m.run("throw \"100% %s %d\";"));
    EXPECT_NE(m.captured.err.find("AN ERROR HAS OCCURRED [100% %s %d]"), std::string::npos) << m.captured.err;
}

TEST(SqstdAux, NonStringErrorIsReportedAsUnknown) {
    sqtest::Machine m;
    // An integer is thrown, so the report has no message string to show and prints a fixed word in
    // the brackets.
    ASSERT_FALSE(m.run("throw 42;"));
    EXPECT_NE(m.captured.err.find("AN ERROR HAS OCCURRED [unknown]"), std::string::npos) << m.captured.err;
}

TEST(SqstdAux, CompileErrorNamesSourceLineAndColumn) {
    sqtest::Machine m;
    // The second line has no expression after the equals sign, so compilation stops there and no
    // script code runs. The check leaves the column number open and fixes only the file name and
    // the line.
    ASSERT_FALSE(m.run("local a = 1;\nlocal b = ;\n", "broken.nut"));
    const std::string& err = m.captured.err;
    EXPECT_NE(err.find("broken.nut line = (2) column = ("), std::string::npos) << err;
    EXPECT_NE(err.find(") : error "), std::string::npos) << err;
}

TEST(SqstdAux, WithoutAnErrorFunctionNothingIsWritten) {
    sqtest::Machine m;
    // The second function passed is the one for errors. With null in its place the report has
    // nowhere to go, yet the run must still return false.
    sq_setprintfunc(m.v, sqtest::captureOut, nullptr);
    EXPECT_FALSE(m.run("throw \"quiet\";"));
    EXPECT_TRUE(m.captured.err.empty());
}

}  // namespace

namespace {

// Native function called from the script; returning 0 tells the VM that it leaves no return value
// on the stack.
SQInteger dumpStack(HSQUIRRELVM v) {
    sqstd_printcallstack(v);
    return 0;
}

TEST(SqstdAux, HostFunctionCanDumpTheScriptCallStack) {
    sqtest::Machine m;
    // Binds dumpStack as a global. The stack grows to root table, key, closure, so the table is at
    // -3 when sq_newslot takes the key and closure off; the last pop removes the table and leaves
    // the stack as it was.
    sq_pushroottable(m.v);
    sq_pushstring(m.v, "dump", -1);
    sq_newclosure(m.v, dumpStack, 0);
    sq_setnativeclosurename(m.v, -1, "dump");
    sq_newslot(m.v, -3, SQFalse);
    sq_pop(m.v, 1);
    ASSERT_TRUE(m.run("function inner(n) { local twice = n * 2; dump(); }\n"
                      "function outer() { inner(21); }\n"
                      "outer();\n",
                      "dump.nut"));
    const std::string& err = m.captured.err;
    // Nothing has failed here, so the stack must be printed without an error line above it.
    EXPECT_EQ(err.find("AN ERROR HAS OCCURRED"), std::string::npos) << err;
    const auto inner = err.find("*FUNCTION [inner()] dump.nut line [1]");
    const auto outer = err.find("*FUNCTION [outer()] dump.nut line [2]");
    ASSERT_NE(inner, std::string::npos) << err;
    ASSERT_NE(outer, std::string::npos) << err;
    EXPECT_LT(inner, outer);
    // The native function is itself running at this moment, but its own frame must not be listed
    // among the script's.
    EXPECT_EQ(err.find("[dump()]"), std::string::npos) << err;
    // The locals are read live from the suspended frame: inner(21) has already stored 21 * 2.
    EXPECT_NE(err.find("[twice] 42"), std::string::npos) << err;
}

}  // namespace

namespace {

// A runaway recursion is told by its error, the frames at both ends of its
// call stack and the count of those between, not by every frame.
TEST(SqstdAux, AStackOverflowIsToldInABoundedNumberOfLines) {
    sqtest::Machine m;
    // The + 1 after the inner call keeps it from being a tail call. Without it the VM could reuse
    // the frame and the recursion would not fill the stack.
    ASSERT_FALSE(m.run("function down(n) { return down(n + 1) + 1; }\n"
                       "function start() { local r = down(0); return r; }\n"
                       "start();\n",
                       "deep.nut"));
    const std::string& err = m.captured.err;
    // The failure messages print only a prefix of the report, so a report that did grow without
    // bound would not flood the test log.
    EXPECT_NE(err.find("AN ERROR HAS OCCURRED [stack overflow]"), std::string::npos) << err.substr(0, 2000);
    const auto lines = std::count(err.begin(), err.end(), '\n');
    EXPECT_LT(lines, 80) << err.substr(0, 4000);
    // the innermost frame first, the outermost last, the rest counted
    const auto innermost = err.find("*FUNCTION [down()] deep.nut line [1]");
    const auto skipped = err.find(" more frames ...");
    const auto outermost = err.find("*FUNCTION [start()] deep.nut line [2]");
    ASSERT_NE(innermost, std::string::npos) << err.substr(0, 4000);
    ASSERT_NE(skipped, std::string::npos) << err.substr(0, 4000);
    ASSERT_NE(outermost, std::string::npos) << err.substr(0, 4000);
    EXPECT_LT(innermost, skipped);
    EXPECT_LT(skipped, outermost);
}

// A short stack is listed whole.
TEST(SqstdAux, AShallowCallStackIsListedFrameByFrame) {
    sqtest::Machine m;
    // The calls run from f(10) down to f(0), which throws, so 11 frames are alive when the error
    // is reported.
    ASSERT_FALSE(m.run("function f(n) { if (n == 0) throw \"bottom\"; f(n - 1); }\nf(10);\n", "f.nut"));
    const std::string& err = m.captured.err;
    std::size_t frames = 0;
    // Counts occurrences by searching again from one past the last match; starting at the match
    // itself would find it forever.
    for (std::size_t at = err.find("*FUNCTION [f()]"); at != std::string::npos; at = err.find("*FUNCTION [f()]", at + 1))
        ++frames;
    EXPECT_EQ(frames, 11u) << err;
    EXPECT_EQ(err.find("more frames"), std::string::npos) << err;
}

}  // namespace

namespace {

// A function with thousands of locals, or a huge string in one, that
// overflows the stack is still told in a bounded report: a few dozen lines
// and a few KiB, whatever the locals hold.
TEST(SqstdAux, AStackOverflowsReportIsBoundedInLinesAndBytesWhateverItsLocals) {
    struct Case {
        const char* why;
        std::string locals;
    };
    std::string many;
    // Builds the script text "local v0 = 0;" up to "local v2999 = 2999;", one declaration to a
    // line.
    for (int i = 0; i < 3000; ++i) many += "local v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    const Case cases[] = {
        {"thousands of locals", many},
        {"a huge string local", "local big = ::huge;\n"},
        {"a huge error text", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        sqtest::Machine m;
        // An empty locals string marks the third case, where down throws on its first call instead
        // of recursing.
        const bool hugeError = c.locals.empty();
        // Twenty doublings of a one-character string give 2^20, or 1048576, characters.
        const std::string body = hugeError ? "local e = \"e\"; for (local i = 0; i < 20; i++) e += e; throw e;\n"
                                           : c.locals + "return down(n + 1) + 1;\n";
        // The string huge is built once as a global, so each frame's local big refers to it
        // through the root table.
        ASSERT_FALSE(m.run("huge <- \"x\"; for (local i = 0; i < 20; i++) huge += huge;\n"
                           "function down(n) {\n" + body + "}\ndown(0);\n",
                           "locals.nut"));
        const std::string& err = m.captured.err;
        EXPECT_NE(err.find("AN ERROR HAS OCCURRED ["), std::string::npos) << err.substr(0, 2000);
        EXPECT_LT(std::count(err.begin(), err.end(), '\n'), 120) << err.substr(0, 4000);
        // The limit is 16384 bytes, while a single huge value printed in full would already take
        // over a million.
        EXPECT_LT(err.size(), 16u * 1024) << err.substr(0, 4000);
        EXPECT_NE(err.find("LOCALS"), std::string::npos) << err.substr(0, 4000);
    }
}

}  // namespace
