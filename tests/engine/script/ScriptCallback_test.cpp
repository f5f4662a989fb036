#include "engine/script/ScriptCallback.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/script/ScriptManager.h"
#include "sqrat/Table.h"

namespace grelt {
namespace {

// A machine whose clock moves one second at every look, with a budget of
// five, and a memory ceiling of 1 MiB; every line it writes is kept.
class ScriptCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scripts.createVM();
        m_scripts.setClock([this] { return m_now += 1'000'000; });
        m_scripts.setTimeBudget(std::chrono::seconds(5));
        m_scripts.setMemoryCeiling(std::size_t(1) << 20);
        m_scripts.setLogSink([this](const std::string& line) { m_logged.push_back(line); });
    }

    Sqrat::Function root(const char* name) { return Sqrat::Function(Sqrat::RootTable(m_scripts.getVM()), name); }
    SQInteger rootInteger(const char* name) {
        return Sqrat::RootTable(m_scripts.getVM()).GetSlot(name).Cast<SQInteger>();
    }
    long logged(const std::string& line) const { return std::count(m_logged.begin(), m_logged.end(), line); }

    std::int64_t m_now = 0;
    std::vector<std::string> m_logged;
    ScriptManager m_scripts;
};

TEST_F(ScriptCallbackTest, AFailingCallbackIsToldOnceAndNotCalledAgain) {
    struct Case {
        const char* why;
        const char* body;
    };
    const Case cases[] = {
        {"throws", "throw \"no\";"},
        {"calls what is no function", "local f = null; f();"},
        {"loops past its time budget", "while (true) {}"},
        {"catches its budget's error and loops on", "for (;;) { try { while (true) {} } catch (e) {} }"},
        {"fills memory past the ceiling", "local s = \"x\"; for (;;) s += s;"},
        {"fills an array past the ceiling", "local a = []; for (;;) a.append(array(4096));"},
        {"recurses without end", "Update(dt);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        m_logged.clear();
        ASSERT_TRUE(m_scripts.doString(std::string("calls <- 0; function Update(dt) { ::calls++; ") + c.body + " }"));
        ScriptCallback callback("Update");
        const SQInteger top = sq_gettop(m_scripts.getVM());
        EXPECT_FALSE(callback.call(root("Update"), 0.25f));
        // One call from the host (a recursion makes many of its own).
        const SQInteger called = rootInteger("calls");
        EXPECT_GE(called, 1);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_FALSE(callback.call(root("Update"), 0.25f));
        }
        EXPECT_EQ(sq_gettop(m_scripts.getVM()), top);
        EXPECT_EQ(rootInteger("calls"), called);
        EXPECT_TRUE(callback.hasFailed(root("Update")));
        EXPECT_EQ(logged("\"Update\" failed; it is not called again"), 1);
        // The machine goes on with everything else.
        EXPECT_TRUE(m_scripts.doString("ran <- 1 + 1;"));
        EXPECT_EQ(rootInteger("ran"), 2);
    }
}

TEST_F(ScriptCallbackTest, AWorkingCallbackIsCalledEachTimeAndAReplacementGetsItsOwnChance) {
    ASSERT_TRUE(m_scripts.doString("calls <- 0; function Update(dt) { ::calls++; if (::calls == 2) throw \"once\"; }"));
    ScriptCallback callback("Update");
    EXPECT_TRUE(callback.call(root("Update"), 0.25f));
    EXPECT_FALSE(callback.call(root("Update"), 0.25f));
    EXPECT_FALSE(callback.call(root("Update"), 0.25f));
    EXPECT_EQ(rootInteger("calls"), 2);
    // The script puts a new function in its place: it is called.
    ASSERT_TRUE(m_scripts.doString("function Update(dt) { ::calls += 10; }"));
    EXPECT_TRUE(callback.call(root("Update"), 0.25f));
    EXPECT_TRUE(callback.call(root("Update"), 0.25f));
    EXPECT_EQ(rootInteger("calls"), 22);
    EXPECT_EQ(logged("\"Update\" failed; it is not called again"), 1);
    // A missing function is no failure.
    EXPECT_FALSE(callback.call(root("NoSuchFunction")));
    EXPECT_EQ(logged("\"Update\" failed; it is not called again"), 1);
}

TEST_F(ScriptCallbackTest, AnAnswerThatFailsIsNotAskedForAgain) {
    ASSERT_TRUE(m_scripts.doString("asked <- 0; function Answer() { ::asked++; if (::asked > 1) throw \"no\"; return 7; }"));
    std::vector<std::string> told;
    ScriptCallback callback("Answer", [&told](const std::string& line) { told.push_back(line); });
    const auto first = callback.evaluate<SQInteger>(root("Answer"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 7);
    EXPECT_EQ(callback.evaluate<SQInteger>(root("Answer")), nullptr);
    EXPECT_EQ(callback.evaluate<SQInteger>(root("Answer")), nullptr);
    EXPECT_EQ(rootInteger("asked"), 2);
    EXPECT_EQ(told, std::vector<std::string>{"\"Answer\" failed; it is not called again"});
}

// Several functions that fail through one callback (each entity's own, or
// each class's) are each remembered: none is called again, whichever failed
// last.
TEST_F(ScriptCallbackTest, EveryFunctionThatFailedStaysOffNotOnlyTheLast) {
    ASSERT_TRUE(m_scripts.doString("calls <- 0; function make() { return function(dt) { ::calls++; throw \"no\"; }; }"
                                   "first <- make(); second <- make();"));
    ScriptCallback callback("onUpdate");
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(callback.call(root("first"), 0.25f));
        EXPECT_FALSE(callback.call(root("second"), 0.25f));
    }
    EXPECT_EQ(rootInteger("calls"), 2);
    EXPECT_TRUE(callback.hasFailed(root("first")));
    EXPECT_TRUE(callback.hasFailed(root("second")));
    EXPECT_EQ(logged("\"onUpdate\" failed; it is not called again"), 2);
}

// The thread's CPU time, as the budget counts it, in milliseconds.
double cpuMillisecondsWorked() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The game's budget, on the thread's own CPU clock: a callback held up
// longer than its budget without working (here it sleeps in a host function
// it calls, as a descheduled or stopped process would stand still) is
// neither stopped nor disabled; one that loops is stopped once it has
// worked its 250 ms.
TEST(ScriptCallbackBudget, ACallbackHeldUpPastItsBudgetGoesOnWhileALoopingOneStopsAfterItsOwnCpuTime) {
    ScriptManager scripts;
    scripts.createVM();
    scripts.setTimeBudget(std::chrono::milliseconds(250));
    // The stop is timed where the machine reports it.
    std::vector<std::string> lines;
    double reportedAt = 0;
    scripts.setLogSink([&lines, &reportedAt](const std::string& line) {
        if (lines.empty()) reportedAt = cpuMillisecondsWorked();
        lines.push_back(line);
    });
    HSQUIRRELVM vm = scripts.getVM();
    sq_pushroottable(vm);
    sq_pushstring(vm, "nap", -1);
    sq_newclosure(
        vm,
        [](HSQUIRRELVM) -> SQInteger {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return 0;
        },
        0);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
    ASSERT_TRUE(scripts.doString("naps <- 0; function Napper(dt) { nap(); for (local i = 0; i < 10000; i++) {} ::naps++; }"
                                 "function Looper(dt) { while (true) {} }"));
    const auto root = [vm](const char* name) { return Sqrat::Function(Sqrat::RootTable(vm), name); };

    ScriptCallback napper("Napper");
    for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(napper.call(root("Napper"), 0.25f)) << frame;
    EXPECT_FALSE(napper.hasFailed(root("Napper")));
    EXPECT_EQ(Sqrat::RootTable(vm).GetSlot("naps").Cast<SQInteger>(), 2);
    EXPECT_TRUE(lines.empty()) << lines.front();

    ScriptCallback looper("Looper");
    const double before = cpuMillisecondsWorked();
    EXPECT_FALSE(looper.call(root("Looper"), 0.25f));
    ASSERT_FALSE(lines.empty()) << "the stop was not reported";
    const double worked = reportedAt - before;
    EXPECT_GE(worked, 250.0);
    EXPECT_LT(worked, 300.0);
    EXPECT_TRUE(looper.hasFailed(root("Looper")));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "AN ERROR HAS OCCURRED [Looper() of script text ran past its time budget of 250 ms; stopped in "
                        "Looper() line 1]"),
              lines.end());
}

}  // namespace
}  // namespace grelt
