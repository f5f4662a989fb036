#include "engine/script/ScriptManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"

namespace grelt {
namespace {

class ScriptManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto files = std::make_unique<MemoryFileSystem>();
        m_files = files.get();
        ASSERT_TRUE(m_resources.setFileSystem(std::move(files)));
        m_scripts.createVM();
    }

    // The root-table slot `name` as an integer, or -1 when missing or not one.
    SQInteger rootInteger(const char* name) {
        HSQUIRRELVM vm = m_scripts.getVM();
        const SQInteger top = sq_gettop(vm);
        SQInteger value = -1;
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        if (SQ_SUCCEEDED(sq_get(vm, -2)) && sq_gettype(vm, -1) == OT_INTEGER) sq_getinteger(vm, -1, &value);
        sq_settop(vm, top);
        return value;
    }

    ResourceManager m_resources;
    MemoryFileSystem* m_files = nullptr;
    ScriptManager m_scripts{&m_resources};
};

TEST_F(ScriptManagerTest, EmptyFileRunsAndReturnsTrue) {
    m_files->write("data/script/Empty.nut", "");
    EXPECT_TRUE(m_scripts.doFile("data/script/Empty.nut"));
}

TEST_F(ScriptManagerTest, FileRunsWithTheRootTableAsThis) {
    m_files->write("data/script/Boot.nut", "answer <- 6 * 7; this.viaThis <- 5;");
    EXPECT_TRUE(m_scripts.doFile("data/script/Boot.nut"));
    EXPECT_EQ(rootInteger("answer"), 42);
    EXPECT_EQ(rootInteger("viaThis"), 5);
    EXPECT_EQ(m_files->getOpenCount(), 0u);
}

TEST_F(ScriptManagerTest, MissingFileReturnsFalseAndRunsNothing) {
    EXPECT_FALSE(m_scripts.doFile("data/script/Missing.nut"));
}

TEST_F(ScriptManagerTest, StandardLibrariesAreRegistered) {
    EXPECT_TRUE(m_scripts.doString("a <- abs(-3); b <- format(\"%d\", 12).len(); c <- blob(4).len();"));
    EXPECT_EQ(rootInteger("a"), 3);
    EXPECT_EQ(rootInteger("b"), 2);
    EXPECT_EQ(rootInteger("c"), 4);
}

TEST_F(ScriptManagerTest, ErrorsAndPrintWriteNothing) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // An undefined function is a runtime error: silent, and still true.
    EXPECT_TRUE(m_scripts.doString("Cleanup()"));
    EXPECT_TRUE(m_scripts.doString("print(\"hello\"); error(\"oops\");"));
    EXPECT_FALSE(m_scripts.doString("function ("));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ScriptManagerTest, RuntimeErrorKeepsWhatRanBeforeIt) {
    EXPECT_TRUE(m_scripts.doString("before <- 1; local t = {}; t.missing; after <- 2;"));
    EXPECT_EQ(rootInteger("before"), 1);
    EXPECT_EQ(rootInteger("after"), -1);
}

TEST_F(ScriptManagerTest, CompileErrorRunsNothing) {
    EXPECT_FALSE(m_scripts.doString("ran <- 1; }"));
    EXPECT_EQ(rootInteger("ran"), -1);
}

TEST_F(ScriptManagerTest, StackIsBalancedAfterRuns) {
    const SQInteger top = sq_gettop(m_scripts.getVM());
    m_scripts.doString("x <- 1");
    m_scripts.doString("y <- ");
    m_scripts.doString("throw \"boom\"");
    EXPECT_EQ(sq_gettop(m_scripts.getVM()), top);
}

TEST_F(ScriptManagerTest, CollectorCountsWhatItFrees) {
    EXPECT_EQ(m_scripts.gc(), 0);
    EXPECT_TRUE(m_scripts.doString("local a = {}; local b = { other = a }; a.other <- b;"));
    EXPECT_GE(m_scripts.gc(), 2);
    EXPECT_EQ(m_scripts.gc(), 0);
}

TEST(ScriptManager, NoMachineMeansNothingRuns) {
    ScriptManager scripts;
    EXPECT_EQ(scripts.getVM(), nullptr);
    EXPECT_FALSE(scripts.doString("x <- 1"));
    EXPECT_EQ(scripts.gc(), 0);
    scripts.createVM();
    EXPECT_NE(scripts.getVM(), nullptr);
    scripts.closeVM();
    EXPECT_EQ(scripts.getVM(), nullptr);
    scripts.closeVM();
}

}  // namespace
}  // namespace grelt
