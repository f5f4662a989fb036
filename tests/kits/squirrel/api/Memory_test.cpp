#include "ApiFixture.h"
#include "sqmemory.h"
#include "sqstdblob.h"
#include "sqstdstring.h"

#include <thread>

namespace {
int g_ud_released = 0;
SQInteger g_ud_size = 0;
SQInteger UdRelease(SQUserPointer, SQInteger size) {
    g_ud_released++;
    g_ud_size = size;
    return 1;
}
}  // namespace

TEST_F(SquirrelTest, CollectGarbageOnCleanMachineFreesNothing) {
    EXPECT_EQ(0, sq_collectgarbage(v));
    ASSERT_TRUE(Run("local t = {a = [1, 2, 3]}; function f() { return t; }"));
    EXPECT_EQ(0, sq_collectgarbage(v));
}

TEST_F(SquirrelTest, CollectGarbageReturnsNumberOfCycleObjectsFreed) {
    ASSERT_TRUE(Run("local a = {}; local b = {}; a.other <- b; b.other <- a;"));
    EXPECT_EQ(2, sq_collectgarbage(v));
    EXPECT_EQ(0, sq_collectgarbage(v));
    ASSERT_TRUE(Run("local arr = []; arr.append(arr); local t = {}; t.self <- t;"));
    EXPECT_EQ(2, sq_collectgarbage(v));
    // a class with an instance in a static member and a closure capturing itself
    ASSERT_TRUE(Run("class C { static all = []; constructor() { all.append(this); } } C(); local function f() { return f; }"));
    EXPECT_GT(sq_collectgarbage(v), 0);
    EXPECT_EQ(0, sq_collectgarbage(v));
    EXPECT_EQ("2\n", Eval("function mk() { local a = {}; a.me <- a; local b = [a]; b.append(b); } mk(); print(collectgarbage() + \"\\n\");"));
}

TEST_F(SquirrelTest, ReferencesSurviveCollection) {
    ASSERT_TRUE(Run("::keep <- {}; keep.self <- keep; keep.value <- 42;"));
    sq_pushroottable(v);
    sq_pushstring(v, "keep", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    HSQOBJECT obj;
    sq_getstackobj(v, -1, &obj);
    sq_addref(v, &obj);
    sq_addref(v, &obj);
    EXPECT_EQ(2u, sq_getrefcount(v, &obj));
    sq_pop(v, 2);
    ASSERT_TRUE(Run("delete ::keep;"));
    EXPECT_EQ(0, sq_collectgarbage(v));  // still referenced from C
    sq_pushobject(v, obj);
    sq_pushstring(v, "value", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQInteger x = 0;
    sq_getinteger(v, -1, &x);
    EXPECT_EQ(42, x);
    sq_pop(v, 2);
    EXPECT_EQ(SQFalse, sq_release(v, &obj));
    EXPECT_EQ(SQTrue, sq_release(v, &obj));
    EXPECT_EQ(1, sq_collectgarbage(v));
}

TEST_F(SquirrelTest, UserdataReleaseHookRunsOnLastReference) {
    g_ud_released = 0;
    SQUserPointer p = sq_newuserdata(v, 24);
    ASSERT_NE(nullptr, p);
    memset(p, 1, 24);
    sq_setreleasehook(v, -1, UdRelease);
    EXPECT_EQ(24, sq_getsize(v, -1));
    sq_pop(v, 1);
    EXPECT_EQ(1, g_ud_released);
    EXPECT_EQ(24, g_ud_size);
}

TEST_F(SquirrelTest, WeakReferencesFollowLifetime) {
    EXPECT_EQ("table null 5\n", Eval(R"(
        local t = {};
        local w = t.weakref();
        local s = typeof w.ref();
        t = null;
        print(s + " " + w.ref() + " " + (5).weakref() + "\n");
    )"));
}

TEST_F(SquirrelTest, ResurrectUnreachableReturnsCycleMembers) {
    EXPECT_EQ("2 null\n", Eval(R"(
        local a = {}; a.b <- {}; a.b.a <- a; a = null;
        local r = resurrectunreachable();
        print(r.len() + " " + resurrectunreachable() + "\n");
    )"));
}

TEST_F(SquirrelTest, CloseFreesCyclesAndRunsReleaseHooks) {
    g_ud_released = 0;
    ASSERT_TRUE(Run("::cyc <- {}; cyc.self <- cyc;"));
    sq_pushroottable(v);
    sq_pushstring(v, "ud", -1);
    sq_newuserdata(v, 8);
    sq_setreleasehook(v, -1, UdRelease);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    sq_close(v);
    v = nullptr;
    EXPECT_EQ(1, g_ud_released);
}

namespace {
// Refuses single requests over a limit and counts what it allowed.
struct AllocationBudget {
    SQUnsignedInteger limit = 0;
    SQUnsignedInteger allowed = 0;
    int refused = 0;
};
SQBool BudgetHook(HSQUIRRELVM v, SQUnsignedInteger size) {
    auto *b = static_cast<AllocationBudget *>(sq_getsharedforeignptr(v));
    if (size > b->limit) {
        b->refused++;
        return SQFalse;
    }
    b->allowed += size;
    return SQTrue;
}
}  // namespace

TEST_F(SquirrelTest, AllocationHookRefusesWhatScriptsAskForBeyondItsBudget) {
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sq_pop(v, 1);
    AllocationBudget budget;
    budget.limit = 1 << 20;
    sq_setsharedforeignptr(v, &budget);
    sq_setallocationhook(v, BudgetHook);
    struct Case {
        const char *script;
        const char *expected;
    };
    const Case cases[] = {
        {"blob(2000000)", "ERROR: out of memory"},
        {"array(200000)", "ERROR: out of memory"},
        {"local a = [1]; a.resize(200000)", "ERROR: out of memory"},
        {"local a = array(100000, 0); a.extend(a)", "ERROR: out of memory"},
        {"local s = \"x\"; for (local i = 0; i < 40; i++) s += s", "ERROR: out of memory"},
        {"local b = blob(8); b.resize(2000000)", "ERROR: out of memory"},
        {"local b = blob(600000); local c = blob(600000); c.seek(600000); c.writeblob(b)", "ERROR: out of memory"},
        // within the budget everything works, and a refusal can be caught
        {"local b = blob(1000); local a = array(1000); print(b.len() + a.len())", "2000"},
        {"try { blob(2000000); } catch (e) { print(\"caught \" + e); }", "caught out of memory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(c.expected, Eval(c.script));
    }
    EXPECT_EQ(8, budget.refused);
    EXPECT_GT(budget.allowed, 2000u);
    // without a hook nothing is refused
    sq_setallocationhook(v, nullptr);
    EXPECT_EQ("2000000", Eval("print(blob(2000000).len())"));
}

namespace {
constexpr SQUnsignedInteger kCeiling = SQUnsignedInteger(4) << 20;
// A native function making a string of the size asked for.
SQInteger HostString(HSQUIRRELVM v) {
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    const std::string text((size_t)size, 'h');
    sq_pushstring(v, text.c_str(), size);
    return 1;
}
constexpr const char *kCeilingError = "ERROR: out of memory: the scripts' memory ceiling of 4 MiB is reached";
}  // namespace

// Whatever a script fills, it stops at the ceiling with an error it may
// catch, and what the failed run made is given back.
TEST_F(SquirrelTest, ScriptsStopAtTheMemoryCeilingWithAnError) {
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_stringlib(v);
    sq_pushstring(v, "hostString", -1);
    sq_newclosure(v, HostString, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    sq_setmemoryceiling(v, kCeiling);
    EXPECT_EQ(kCeiling, sq_getmemoryceiling(v));
    const SQUnsignedInteger idle = sq_getmemoryused(v);
    const SQInteger top = sq_gettop(v);
    struct Case {
        const char *script;
        const char *expected;
    };
    const Case cases[] = {
        {"local s = \"x\"; for (local i = 0; i < 40; i++) s += s", kCeilingError},
        {"local s = \"x\"; for (local i = 0; i < 40; i++) s = format(\"%s%s\", s, s)", kCeilingError},
        {"local a = []; for (local i = 0; i < 10000000; i++) a.append(i)", kCeilingError},
        {"local a = []; for (local i = 0; i < 10000000; i++) a.push([i])", kCeilingError},
        {"local t = {}; for (local i = 0; i < 10000000; i++) t[i] <- i", kCeilingError},
        {"local a = []; for (local i = 0; i < 10000000; i++) a.append(\"entry \" + i)", kCeilingError},
        {"class C { x = 0; y = 0; } local a = []; for (local i = 0; i < 10000000; i++) a.append(C())", kCeilingError},
        {"array(10000000)", kCeilingError},
        {"blob(10000000)", kCeilingError},
        {"local a = []; for (;;) a.append(hostString(100000))", kCeilingError},
        // a blob's bytes count, however they were made: kept, cloned, grown,
        // written, read out
        {"local a = []; for (;;) a.append(blob(1000000))", kCeilingError},
        {"local b = blob(1000000); local a = []; for (;;) a.append(clone b)", kCeilingError},
        {"local a = []; for (;;) { local b = blob(8); b.resize(1000000); a.append(b); }", kCeilingError},
        {"local b = blob(1000000); local a = []; for (;;) { local c = blob(0); c.writeblob(b); a.append(c); }",
         kCeilingError},
        {"local b = blob(1000000); local a = []; for (;;) { b.seek(0); a.append(b.readblob(1000000)); }",
         kCeilingError},
        {"local b = blob(0); for (;;) b.writen(1, 'l')", kCeilingError},
        // and so does compiled code that is kept
        {"local src = \"return [\"; for (local i = 0; i < 2000; i++) src += i + \",\"; src += \"0];\";"
         "local a = []; for (;;) a.append(compilestring(src))",
         kCeilingError},
        // globals count as well
        {"::kept <- []; for (local i = 0; i < 10000000; i++) ::kept.append(i)", kCeilingError},
        {"try { local a = array(10000000); } catch (e) { print(\"caught \" + e); }",
         "caught out of memory: the scripts' memory ceiling of 4 MiB is reached"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(c.expected, Eval(c.script));
        EXPECT_EQ(top, sq_gettop(v));
        // the machine is as usable as before
        EXPECT_EQ("ok", Eval("local a = array(100, 1); local s = \"o\" + \"k\"; print(s)"));
    }
    // None of it was the system running out.
    EXPECT_FALSE(sq_takeoutofmemory(v));
    // What the runs left in globals is still held; the rest is given back.
    ASSERT_TRUE(Run("::kept <- null"));
    sq_collectgarbage(v);
    EXPECT_LT(sq_getmemoryused(v), idle + (SQUnsignedInteger(64) << 10));
}

// The host's own allocations are never refused: only runs are held to the
// ceiling.
TEST_F(SquirrelTest, TheHostIsNotHeldToTheScriptsMemoryCeiling) {
    sq_setmemoryceiling(v, 1 << 20);
    const std::string big(2 << 20, 'x');
    sq_pushstring(v, big.c_str(), (SQInteger)big.size());
    sq_newarray(v, 200000);
    EXPECT_GT(sq_getmemoryused(v), SQUnsignedInteger(2) << 20);
    EXPECT_EQ(0u, Eval("local s = \"y\" + \"y\";").find("ERROR: out of memory")) << "the scripts are over it";
    sq_pop(v, 2);
    EXPECT_EQ("", Eval("local s = \"y\" + \"y\";"));
}

// What a run grew of the machine itself (the stack of a deep recursion, the
// scratch pad of a large string) is given back between runs, and the
// machine works on as before; during a run nothing is taken from it.
TEST_F(SquirrelTest, TheMachinesSpareMemoryIsGivenBackBetweenRuns) {
    ASSERT_EQ("", Eval("function down(n) { return down(n + 1) + 1; } try { down(0); } catch (e) {}"
                       "local s = \"x\"; for (local i = 0; i < 22; i++) s += s;"));
    EXPECT_GT(sq_trimmemory(v), SQUnsignedInteger(8) << 20);
    EXPECT_LT(sq_trimmemory(v), SQUnsignedInteger(64) << 10) << "given back once";
    EXPECT_EQ("3 done", Eval("function f(n) { return n == 0 ? 0 : 1 + f(n - 1); } local s = \"d\" + \"one\";"
                             "print(f(3) + \" \" + s)"));
}

namespace {
int g_failedAllocations = 0;
SQInteger ThrowsBadAlloc(HSQUIRRELVM) {
    ++g_failedAllocations;
    throw std::bad_alloc();
}
}  // namespace

// An allocation the system cannot make in a native function, however deep in
// script calls, stops the run with an error and marks the machine; nothing
// unwinds through it, and it goes on working.
TEST_F(SquirrelTest, SystemOutOfMemoryInANativeStopsTheRunAndMarksTheMachine) {
    sq_pushroottable(v);
    sq_pushstring(v, "allocate", -1);
    sq_newclosure(v, ThrowsBadAlloc, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    EXPECT_FALSE(sq_takeoutofmemory(v));
    const SQInteger top = sq_gettop(v);
    g_failedAllocations = 0;
    EXPECT_EQ("ERROR: out of memory",
              Eval("function deep(n) { return n == 0 ? allocate() : deep(n - 1) + 1; } deep(50);"));
    EXPECT_EQ(1, g_failedAllocations);
    EXPECT_EQ(top, sq_gettop(v));
    EXPECT_TRUE(sq_takeoutofmemory(v));
    EXPECT_FALSE(sq_takeoutofmemory(v)) << "told once";
    // a script may catch it, but the machine is marked all the same
    EXPECT_EQ("caught out of memory", Eval("try { allocate(); } catch (e) { print(\"caught \" + e); }"));
    EXPECT_TRUE(sq_takeoutofmemory(v));
    EXPECT_EQ("3", Eval("function f(n) { return n <= 1 ? n : f(n - 1) + f(n - 2); } print(f(4))"));
    EXPECT_FALSE(sq_takeoutofmemory(v));
}

// An embedding may close its machine from a destructor that runs at thread or
// process exit (an engine held in a function-local static). Thread-local
// objects constructed after the machine's owner are destroyed before it, so
// the release of nested objects must not rely on one of them.
TEST(SquirrelRelease, AMachineClosedAfterTheThreadsOwnStateIsGoneStillFreesEverything) {
    std::thread([] {
        struct Owner {
            HSQUIRRELVM vm = nullptr;
            ~Owner() {
                if (vm) sq_close(vm);
            }
        };
        static thread_local Owner owner;
        owner.vm = sq_open(1024);
        // Nested garbage released now brings the release path's own per-thread
        // state to life after the owner; the kept tables are released at close.
        const std::string src = "local garbage = [[[1], {a = [2]}], [[3]]]; ::kept <- [[[4], {b = [5]}], {c = {d = [6]}}];";
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(owner.vm, src.data(), (SQInteger)src.size(), "exit", SQTrue)));
        sq_pushroottable(owner.vm);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(owner.vm, 1, SQFalse, SQTrue)));
        sq_pop(owner.vm, 1);
    }).join();
}
