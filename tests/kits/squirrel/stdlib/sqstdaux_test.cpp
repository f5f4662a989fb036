#include <gtest/gtest.h>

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
    EXPECT_NE(err.find("*FUNCTION [lookup()] aux.nut line [4]"), std::string::npos) << err;
    EXPECT_NE(err.find("LOCALS"), std::string::npos) << err;
    EXPECT_NE(err.find("[count] 3"), std::string::npos) << err;
    EXPECT_NE(err.find("[key] \"nope\""), std::string::npos) << err;
    EXPECT_TRUE(m.captured.out.empty());
}

TEST(SqstdAux, ErrorTextWithPercentSignsIsPrintedVerbatim) {
    sqtest::Machine m;
    ASSERT_FALSE(m.run("throw \"100% %s %d\";"));
    EXPECT_NE(m.captured.err.find("AN ERROR HAS OCCURRED [100% %s %d]"), std::string::npos) << m.captured.err;
}

TEST(SqstdAux, NonStringErrorIsReportedAsUnknown) {
    sqtest::Machine m;
    ASSERT_FALSE(m.run("throw 42;"));
    EXPECT_NE(m.captured.err.find("AN ERROR HAS OCCURRED [unknown]"), std::string::npos) << m.captured.err;
}

TEST(SqstdAux, CompileErrorNamesSourceLineAndColumn) {
    sqtest::Machine m;
    ASSERT_FALSE(m.run("local a = 1;\nlocal b = ;\n", "broken.nut"));
    const std::string& err = m.captured.err;
    EXPECT_NE(err.find("broken.nut line = (2) column = ("), std::string::npos) << err;
    EXPECT_NE(err.find(") : error "), std::string::npos) << err;
}

TEST(SqstdAux, WithoutAnErrorFunctionNothingIsWritten) {
    sqtest::Machine m;
    sq_setprintfunc(m.v, sqtest::captureOut, nullptr);
    EXPECT_FALSE(m.run("throw \"quiet\";"));
    EXPECT_TRUE(m.captured.err.empty());
}

}  // namespace
