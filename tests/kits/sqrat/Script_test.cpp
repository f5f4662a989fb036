/*
 * Takes Squirrel source, from a string or a file, through compiling, running and releasing, and
 * checks what each stage leaves behind. With an error string passed in, a failed compile or run
 * returns false; compiling bad source without one throws. Scripts leave their results in root
 * table slots, which the tests read back.
 */
#include "SqratFixture.h"

#include <cstdio>
#include <fstream>

namespace sqrat_test {
namespace {

class ScriptTest : public SqratTest {};

TEST_F(ScriptTest, CompileAndRun) {
    Sqrat::Script script(vm);
    // The first run finds no slot and stores 0 + 1; the second reads 1 and stores 2.
    script.CompileString("ran <- (\"ran\" in getroottable() ? ran : 0) + 1");
    script.Run();
    script.Run();
    EXPECT_EQ(*Sqrat::RootTable(vm).GetValue<int>("ran"), 2);
}

TEST_F(ScriptTest, CompileErrorIsReported) {
    Sqrat::Script script(vm);
    std::string error;
    EXPECT_FALSE(script.CompileString("local = = 3", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(script.IsNull());
    EXPECT_FALSE(script.Run(error));
    EXPECT_THROW(script.CompileString("function ("), Sqrat::Exception);
}

TEST_F(ScriptTest, RuntimeErrorStopsTheRun) {
    Sqrat::Script script(vm);
    script.CompileString("first <- 1; throw \"stop here\"; second <- 2");
    std::string error;
    EXPECT_FALSE(script.Run(error));
    EXPECT_NE(error.find("stop here"), std::string::npos);
    EXPECT_EQ(*Sqrat::RootTable(vm).GetValue<int>("first"), 1);
    EXPECT_EQ(Sqrat::RootTable(vm).GetValue<int>("second"), nullptr);
}

TEST_F(ScriptTest, CompileFile) {
    std::string path = ::testing::TempDir() + "sqrat_script_test.nut";
    {
        // This inner scope closes the stream, so the text is flushed to disk before CompileFile
        // reads it.
        std::ofstream out(path);
        out << "fromFile <- 40 + 2\n";
    }
    Sqrat::Script script(vm);
    std::string error;
    ASSERT_TRUE(script.CompileFile(path, error)) << error;
    ASSERT_TRUE(script.Run(error)) << error;
    EXPECT_EQ(*Sqrat::RootTable(vm).GetValue<int>("fromFile"), 42);
    std::remove(path.c_str());
    EXPECT_FALSE(script.CompileFile(path + ".missing", error));
}

TEST_F(ScriptTest, ReleaseDropsTheCompiledClosure) {
    Sqrat::Script script(vm);
    script.CompileString("x <- 1");
    script.Release();
    EXPECT_TRUE(script.IsNull());
    std::string error;
    EXPECT_FALSE(script.Run(error));
}

}  // namespace
}  // namespace sqrat_test
