#include "engine/script/ScriptManager.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// Data scripts come with the game's files and mods: they get no way to run
// commands, touch files or read the environment (the command-line tool alone
// registers the system library).
TEST_F(ScriptManagerTest, DataScriptsCannotReachTheSystem) {
    for (const char* name : {"system", "remove", "rename", "getenv"}) {
        const std::string probe = std::string("reached <- (\"") + name + "\" in getroottable()) ? 1 : 0;";
        ASSERT_TRUE(m_scripts.doString(probe)) << name;
        EXPECT_EQ(rootInteger("reached"), 0) << name;
    }
    std::vector<std::string> logged;
    m_scripts.setLogSink([&](const std::string& line) { logged.push_back(line); });
    EXPECT_FALSE(m_scripts.doString("system(\"true\");"));
    EXPECT_NE(m_scripts.getLastError().find("system"), std::string::npos) << m_scripts.getLastError();
}

TEST_F(ScriptManagerTest, PrintWritesNothingAndErrorsGoToTheLogWithTheCallStack) {
    std::vector<std::string> logged;
    m_scripts.setLogSink([&](const std::string& line) { logged.push_back(line); });
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(m_scripts.doString("print(\"hello\");"));
    EXPECT_FALSE(m_scripts.doString("function fail() { error(\"oops\"); throw \"oops\"; }\nfail();", "data/script/T.nut"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(m_scripts.getLastError(), "data/script/T.nut: oops");
    const auto has = [&](const std::string& text) {
        return std::find(logged.begin(), logged.end(), text) != logged.end();
    };
    EXPECT_TRUE(has("AN ERROR HAS OCCURRED [oops]"));
    EXPECT_TRUE(has("*FUNCTION [fail()] data/script/T.nut line [1]"));
    EXPECT_TRUE(has("*FUNCTION [main()] data/script/T.nut line [2]"));
}

TEST_F(ScriptManagerTest, EachFailureSaysWhyAndWhere) {
    m_scripts.setLogSink([](const std::string&) {});
    m_files->write("data/script/Throws.nut", "ran <- 1;\nthrow \"boot failed\";\n");
    m_files->write("data/script/Broken.nut", "function ScriptsMain( {\n");
    struct Case {
        std::function<bool()> run;
        const char* says;
    };
    const Case cases[] = {
        {[&] { return m_scripts.doFile("data/script/Missing.nut"); }, "data/script/Missing.nut: cannot be opened"},
        {[&] { return m_scripts.doFile("data/script/Throws.nut"); }, "data/script/Throws.nut: boot failed"},
        {[&] { return m_scripts.doFile("data/script/Broken.nut"); },
         "data/script/Broken.nut line 1 column "},
        // An undefined function is a run-time error of the text itself.
        {[&] { return m_scripts.doString("Cleanup()"); }, "script text: "},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.run()) << c.says;
        EXPECT_EQ(m_scripts.getLastError().rfind(c.says, 0), 0u) << m_scripts.getLastError();
    }
    EXPECT_TRUE(m_scripts.doString("x <- 1"));
    EXPECT_EQ(m_scripts.getLastError(), "");
}

TEST_F(ScriptManagerTest, RuntimeErrorKeepsWhatRanBeforeIt) {
    m_scripts.setLogSink([](const std::string&) {});
    EXPECT_FALSE(m_scripts.doString("before <- 1; local t = {}; t.missing; after <- 2;"));
    EXPECT_EQ(rootInteger("before"), 1);
    EXPECT_EQ(rootInteger("after"), -1);
}

TEST_F(ScriptManagerTest, CompileErrorRunsNothing) {
    EXPECT_FALSE(m_scripts.doString("ran <- 1; }"));
    EXPECT_EQ(rootInteger("ran"), -1);
}

TEST_F(ScriptManagerTest, StackIsBalancedAfterRuns) {
    const SQInteger top = sq_gettop(m_scripts.getVM());
    m_scripts.setLogSink([](const std::string&) {});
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

// The budget is read on a clock that moves one second at every look: a run
// is stopped at its sixth look with a budget of five seconds.
class ScriptBudgetTest : public ScriptManagerTest {
public:
    // Script text run from a host function that a script called.
    bool runNested() { return m_scripts.doString("for (local i = 0; i < 1000; i++) {}", "inner"); }

protected:
    void SetUp() override {
        ScriptManagerTest::SetUp();
        m_scripts.setClock([this] { return m_now += 1'000'000; });
        m_scripts.setTimeBudget(std::chrono::seconds(5));
        m_scripts.setLogSink([this](const std::string& line) { m_logged.push_back(line); });
    }
    // Calls the root function as a host does, with the root table as `this`.
    bool callRoot(const char* name) {
        HSQUIRRELVM vm = m_scripts.getVM();
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        bool ok = SQ_SUCCEEDED(sq_get(vm, -2));
        if (ok) {
            sq_pushroottable(vm);
            ok = SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue));
        }
        sq_settop(vm, top);
        return ok;
    }
    std::string lastLoggedError() const {
        for (auto it = m_logged.rbegin(); it != m_logged.rend(); ++it) {
            if (it->rfind("AN ERROR HAS OCCURRED", 0) == 0) return *it;
        }
        return "";
    }

    std::int64_t m_now = 0;
    std::vector<std::string> m_logged;
};

TEST_F(ScriptBudgetTest, EndlessScriptsAreStoppedWithAnErrorNamingTheirFunctionAndScript) {
    m_files->write("data/script/Top.nut", "local n = 0; while (true) { n++; }\n");
    m_files->write("data/script/End.nut",
                   "function ScriptsMain() {\n  spin();\n}\nfunction spin() {\n  for (;;) {}\n}\n"
                   "function Stubborn() {\n  for (;;) { try { while (true) {} } catch (e) { caught <- e; } }\n}\n");
    ASSERT_TRUE(m_scripts.doFile("data/script/End.nut"));
    struct Case {
        std::function<bool()> run;
        const char* stopped;
    };
    const Case cases[] = {
        {[&] { return m_scripts.doFile("data/script/Top.nut"); },
         "main() of data/script/Top.nut ran past its time budget of 5000 ms; stopped in main() line 1"},
        {[&] { return callRoot("ScriptsMain"); },
         "ScriptsMain() of data/script/End.nut ran past its time budget of 5000 ms; stopped in spin() line 5"},
        // Catching the error does not buy more time: the next loop stops too.
        {[&] { return callRoot("Stubborn"); },
         "Stubborn() of data/script/End.nut ran past its time budget of 5000 ms; stopped in Stubborn() line 8"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.run()) << c.stopped;
        EXPECT_EQ(lastLoggedError(), std::string("AN ERROR HAS OCCURRED [") + c.stopped + "]");
    }
}

TEST_F(ScriptBudgetTest, EveryRunFromOutsideGetsTheWholeBudget) {
    // 256 iterations per look at the clock: 1000 take four looks (four
    // seconds) each, twelve in all.
    m_files->write("data/script/Work.nut", "function Work() { for (local i = 0; i < 1000; i++) {} }\n");
    ASSERT_TRUE(m_scripts.doFile("data/script/Work.nut"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(callRoot("Work")) << m_scripts.getLastError();
    EXPECT_EQ(lastLoggedError(), "");
    EXPECT_GE(m_now, 12'000'000);
}

TEST_F(ScriptBudgetTest, ScriptTextRunFromInsideAScriptBelongsToTheOuterRun) {
    // A host function the script calls, which runs more script text: that
    // text does not start a budget of its own.
    HSQUIRRELVM vm = m_scripts.getVM();
    sq_pushroottable(vm);
    sq_pushstring(vm, "runNested", -1);
    sq_newclosure(
        vm,
        [](HSQUIRRELVM v) -> SQInteger {
            auto* self = static_cast<ScriptBudgetTest*>(sq_getforeignptr(v));
            sq_pushbool(v, self->runNested() ? SQTrue : SQFalse);
            return 1;
        },
        0);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
    sq_setforeignptr(vm, this);
    // Alone, the nested text fits in the budget.
    ASSERT_TRUE(m_scripts.doString("nestedRan <- runNested() ? 1 : 0;", "alone"));
    EXPECT_EQ(rootInteger("nestedRan"), 1);
    EXPECT_EQ(lastLoggedError(), "");
    // After 600 iterations of the outer run it does not: the nested run is
    // stopped in the outer run's name, and the outer run goes on.
    EXPECT_TRUE(m_scripts.doString("for (local i = 0; i < 600; i++) {}\nnestedRan = runNested() ? 1 : 0;", "outer"));
    EXPECT_EQ(rootInteger("nestedRan"), 0);
    EXPECT_EQ(lastLoggedError(),
              "AN ERROR HAS OCCURRED [main() of outer ran past its time budget of 5000 ms; stopped in main() line 1]");
}

TEST_F(ScriptBudgetTest, WithoutABudgetNothingIsTimed) {
    m_scripts.setTimeBudget(std::chrono::microseconds(0));
    EXPECT_TRUE(m_scripts.doString("for (local i = 0; i < 5000; i++) {}"));
    EXPECT_EQ(m_now, 0);
}

// The thread's CPU time, as the budget counts it, in milliseconds.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// With the thread's own CPU clock: a built-in that does much work in one
// call (a blob's copy, a hard pattern, a sort, a compile) is stopped inside
// it, so a run looping over one ends within a few milliseconds of CPU past
// its budget, not a whole call's worth (or 256 calls' worth) later.
TEST_F(ScriptManagerTest, ALoopOverAnExpensiveBuiltInStopsWithinMillisecondsOfItsBudget) {
    constexpr double kBudgetMs = 100;
    m_scripts.setTimeBudget(std::chrono::milliseconds(100));
    m_scripts.setMemoryCeiling(std::size_t(256) << 20);
    // The stop is timed where the machine reports it, before the run's
    // objects are freed: what freeing costs depends on the machine's speed
    // and is no part of how late the run was stopped.
    std::vector<std::string> logged;
    double stoppedAt = 0;
    m_scripts.setLogSink([&logged, &stoppedAt](const std::string& line) {
        if (logged.empty()) stoppedAt = threadCpuMilliseconds();
        logged.push_back(line);
    });
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"clone of a large blob", "local b = blob(1 << 20); for (;;) { local c = clone b; }"},
        {"a large blob grown and shrunk", "local b = blob(0); for (;;) { b.resize(2 << 20); b.resize(0); }"},
        {"a large blob written into another",
         "local b = blob(1 << 20); for (;;) { local c = blob(0); c.writeblob(b); }"},
        {"an expensive regexp, its step limit caught",
         "local r = regexp(\"(a|aa)*b\"); local s = \"\"; for (local i = 0; i < 40; i++) s += \"a\";"
         "for (;;) { try { r.match(s); } catch (e) {} }"},
        {"a large sort", "local a = array(1 << 16, 0); for (;;) { a.sort(); a.reverse(); }"},
        {"a large compile",
         "local src = \"x = 1;\"; for (local i = 0; i < 16; i++) src += src; for (;;) compilestring(src);"},
        {"a large array filled", "for (;;) { local a = array(1 << 17, 1); }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        const double before = threadCpuMilliseconds();
        EXPECT_FALSE(m_scripts.doString(c.script, "expensive"));
        ASSERT_FALSE(logged.empty()) << "the stop was not reported";
        const double used = stoppedAt - before;
        // Stopped inside a library function, it is told by the script's line.
        EXPECT_NE(m_scripts.getLastError().find("ran past its time budget of 100 ms; stopped in main() line 1"),
                  std::string::npos)
            << m_scripts.getLastError();
        EXPECT_GE(used, kBudgetMs);
        EXPECT_LT(used, kBudgetMs + 50) << "CPU milliseconds past the budget";
    }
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
