#include "ApiFixture.h"
#include "sqstdblob.h"
#include "sqstdstring.h"

namespace {

SQInteger NativeAdd(HSQUIRRELVM v) {
    SQInteger a = 0, b = 0;
    sq_getinteger(v, 2, &a);
    sq_getinteger(v, 3, &b);
    sq_pushinteger(v, a + b);
    return 1;
}

SQInteger NativeFail(HSQUIRRELVM v) { return sq_throwerror(v, "native failure"); }

// Calls the script function given as its argument with 41 and returns its result + 1.
SQInteger NativeCallsBack(HSQUIRRELVM v) {
    sq_push(v, 2);
    sq_pushroottable(v);
    sq_pushinteger(v, 41);
    if (SQ_FAILED(sq_call(v, 2, SQTrue, SQFalse))) return SQ_ERROR;
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    sq_pushinteger(v, r + 1);
    return 1;
}

SQInteger NativeFreeVar(HSQUIRRELVM v) {
    // the free variable follows the arguments
    SQInteger top = sq_gettop(v);
    const SQChar *s = nullptr;
    sq_getstring(v, top, &s);
    sq_pushstring(v, s, -1);
    return 1;
}

std::string g_handled;
SQInteger ErrorHandler(HSQUIRRELVM v) {
    const SQChar *s = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(v, 2, &s))) g_handled = s;
    SQStackInfos si;
    if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si))) g_handled += std::string("@") + si.funcname + ":" + std::to_string(si.line);
    return 0;
}

}  // namespace

TEST_F(SquirrelTest, CallsScriptFunctionFromCWithArgumentsAndResult) {
    ASSERT_TRUE(Run("function mul(a, b) { return a * b; }"));
    sq_pushroottable(v);
    sq_pushstring(v, "mul", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushroottable(v);
    sq_pushinteger(v, 6);
    sq_pushfloat(v, 1.5f);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 3, SQTrue, SQFalse)));
    SQFloat f = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, -1, &f)));
    EXPECT_FLOAT_EQ(9.0f, f);
    // closure and root table are still there below the result
    EXPECT_EQ(3, sq_gettop(v));
    EXPECT_EQ(OT_CLOSURE, sq_gettype(v, -2));
}

TEST_F(SquirrelTest, ScriptCallsNativeFunctionWithParamsCheck) {
    SetGlobalFunction("add", NativeAdd);
    sq_pushroottable(v);
    sq_pushstring(v, "add", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setparamscheck(v, 3, ".ii")));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setnativeclosurename(v, -1, "add")));
    sq_pop(v, 2);
    EXPECT_EQ("5\n", Eval("print(add(2, 3) + \"\\n\")"));
    EXPECT_EQ("ERROR: wrong number of parameters", Eval("add(1)"));
    EXPECT_EQ("ERROR: parameter 2 has an invalid type 'string' ; expected: 'integer'", Eval("add(1, \"x\")"));
}

TEST_F(SquirrelTest, NativeErrorsAreCatchableAndCallbacksNest) {
    SetGlobalFunction("fail", NativeFail);
    SetGlobalFunction("callback", NativeCallsBack);
    EXPECT_EQ("native failure\n", Eval("try { fail(); } catch (e) { print(e + \"\\n\"); }"));
    EXPECT_EQ("84\n", Eval("print(callback(@(x) x * 2 + 1) + \"\\n\")"));
    EXPECT_EQ("ERROR: inner", Eval("callback(function(x) { throw \"inner\"; })"));
}

TEST_F(SquirrelTest, NativeClosureFreeVariables) {
    sq_pushroottable(v);
    sq_pushstring(v, "free", -1);
    sq_pushstring(v, "captured", -1);
    sq_newclosure(v, NativeFreeVar, 1);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    EXPECT_EQ("captured", Eval("print(free())"));
}

TEST_F(SquirrelTest, RuntimeErrorHandlerSeesErrorAndCallStack) {
    g_handled.clear();
    sq_newclosure(v, ErrorHandler, 0);
    sq_seterrorhandler(v);
    EXPECT_FALSE(Run("function f() {\n local t = {};\n return t.missing;\n}\nf();"));
    EXPECT_EQ("the index 'missing' does not exist@f:3", g_handled);
    // caught errors do not reach the handler
    g_handled.clear();
    EXPECT_TRUE(Run("try { throw \"x\"; } catch (e) {}"));
    EXPECT_EQ("", g_handled);
}

TEST_F(SquirrelTest, ErrorHandlerRunsAfterStackOverflow) {
    g_handled.clear();
    sq_newclosure(v, ErrorHandler, 0);
    sq_seterrorhandler(v);
    EXPECT_FALSE(Run("function deeper(n) { return 1 + deeper(n + 1); }\ndeeper(0);"));
    EXPECT_EQ("stack overflow@deeper:1", g_handled);
    EXPECT_EQ("ok", Eval("print(\"ok\")"));
}

TEST_F(SquirrelTest, CompileErrorHandlerGetsPosition) {
    EXPECT_FALSE(Run("local a = 1;\nlocal b = ;\n"));
    EXPECT_NE(std::string::npos, Err().find("compile:2:")) << Err();
    sq_getlasterror(v);
    EXPECT_EQ(OT_STRING, sq_gettype(v, -1));
}

TEST_F(SquirrelTest, StackOperations) {
    sq_pushinteger(v, 1);
    sq_pushstring(v, "two", -1);
    sq_pushbool(v, SQTrue);
    sq_pushnull(v);
    EXPECT_EQ(4, sq_gettop(v));
    sq_remove(v, 2);
    EXPECT_EQ(OT_BOOL, sq_gettype(v, 2));
    sq_push(v, 1);
    SQInteger i = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &i)));
    EXPECT_EQ(1, i);
    sq_settop(v, 6);
    EXPECT_EQ(OT_NULL, sq_gettype(v, 6));
    sq_settop(v, 1);
    EXPECT_EQ(1, sq_gettop(v));
    sq_pushinteger(v, 2);
    EXPECT_LT(sq_cmp(v), 0);
    sq_poptop(v);
    sq_pop(v, 1);
    EXPECT_EQ(0, sq_gettop(v));
    EXPECT_TRUE(SQ_SUCCEEDED(sq_reservestack(v, 1000)));
}

TEST_F(SquirrelTest, TablesArraysAndIterationThroughApi) {
    sq_newtable(v);
    for (int i = 0; i < 5; i++) {
        sq_pushstring(v, ("k" + std::to_string(i)).c_str(), -1);
        sq_pushinteger(v, i * 10);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    }
    EXPECT_EQ(5, sq_getsize(v, -1));
    // insertion order
    std::string keys;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        const SQChar *k;
        sq_getstring(v, -2, &k);
        keys += k;
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    EXPECT_EQ("k0k1k2k3k4", keys);
    sq_pushstring(v, "k2", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_deleteslot(v, -2, SQTrue)));
    SQInteger val = 0;
    sq_getinteger(v, -1, &val);
    EXPECT_EQ(20, val);
    sq_pop(v, 1);
    sq_pushstring(v, "k2", -1);
    EXPECT_TRUE(SQ_FAILED(sq_rawget(v, -2)));
    sq_pop(v, 1);

    sq_newarray(v, 0);
    for (int i = 0; i < 3; i++) {
        sq_pushinteger(v, i);
        sq_arrayappend(v, -2);
    }
    sq_pushinteger(v, 99);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayinsert(v, -2, 1)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayremove(v, -1, 0)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayreverse(v, -1)));
    std::string items;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, -2))) {
        SQInteger x;
        sq_getinteger(v, -1, &x);
        items += std::to_string(x) + ",";
        sq_pop(v, 2);
    }
    sq_pop(v, 1);
    EXPECT_EQ("2,1,99,", items);
    EXPECT_TRUE(SQ_FAILED(sq_arrayremove(v, -1, 7)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arraypop(v, -1, SQTrue)));
    sq_getinteger(v, -1, &val);
    EXPECT_EQ(99, val);
}

TEST_F(SquirrelTest, DelegatesAndRawAccess) {
    ASSERT_TRUE(Run("::proto <- { function _get(k) { return \"dflt_\" + k; } }; ::obj <- { a = 1 }.setdelegate(proto);"));
    sq_pushroottable(v);
    sq_pushstring(v, "obj", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushstring(v, "zz", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    const SQChar *s = nullptr;
    sq_getstring(v, -1, &s);
    EXPECT_STREQ("dflt_zz", s);
    sq_pop(v, 1);
    sq_pushstring(v, "zz", -1);
    EXPECT_TRUE(SQ_FAILED(sq_rawget(v, -2)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getdelegate(v, -1)));
    EXPECT_EQ(OT_TABLE, sq_gettype(v, -1));
}

TEST_F(SquirrelTest, ToStringTypeofAndConversions) {
    sq_pushfloat(v, 1.0f);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_tostring(v, -1)));
    const SQChar *s;
    sq_getstring(v, -1, &s);
    EXPECT_STREQ("1", s);
    sq_pushinteger(v, 0);
    SQBool b = SQTrue;
    sq_tobool(v, -1, &b);
    EXPECT_EQ(SQFalse, b);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_typeof(v, -1)));
    sq_getstring(v, -1, &s);
    EXPECT_STREQ("integer", s);
    sq_pushinteger(v, 2166136261LL);
    SQInteger i;
    sq_getinteger(v, -1, &i);
    EXPECT_EQ(2166136261LL, i);
}

namespace {
struct HookLog {
    int lines = 0, calls = 0, returns = 0;
    int budget = -1;
};
void CountingHook(HSQUIRRELVM v, SQInteger type, const SQChar *, SQInteger, const SQChar *) {
    HookLog *log = static_cast<HookLog *>(sq_getforeignptr(v));
    if (type == 'l') log->lines++;
    if (type == 'c') log->calls++;
    if (type == 'r') log->returns++;
    if (log->budget > 0 && --log->budget == 0) sq_throwerror(v, "budget exhausted");
}
}  // namespace

TEST_F(SquirrelTest, NativeDebugHookSeesEventsAndCanStopRunawayScripts) {
    HookLog log;
    sq_setforeignptr(v, &log);
    sq_enabledebuginfo(v, SQTrue);
    sq_setnativedebughook(v, CountingHook);
    EXPECT_EQ("6", Eval("function f(x) {\n  return x * 2;\n}\nprint(f(3));"));
    EXPECT_GT(log.lines, 0);
    EXPECT_GE(log.calls, 2);  // main and f
    EXPECT_GE(log.returns, 2);
    log.budget = 1000;
    EXPECT_EQ("ERROR: budget exhausted", Eval("while (true) {}"));
    sq_setnativedebughook(v, nullptr);
    EXPECT_EQ("ok", Eval("print(\"ok\")"));
}

namespace {
struct WatchLog {
    int runs = 0;         // 'b' events
    int checks = 0;       // 'i' events
    SQInteger every = 10; // what the hook returns
    int stopAt = -1;      // the check that raises, and every one after it
};
SQInteger WatchingHook(HSQUIRRELVM v, SQInteger event) {
    WatchLog *log = static_cast<WatchLog *>(sq_getsharedforeignptr(v));
    if (event == 'b') {
        log->runs++;
        return log->every;
    }
    log->checks++;
    if (log->stopAt > 0 && log->checks >= log->stopAt) {
        sq_throwerror(v, "watch stopped it");
        return 1;
    }
    return log->every;
}
SQInteger CallScriptAgain(HSQUIRRELVM v) {
    // A host function that runs script: part of the run that called it.
    sq_pushroottable(v);
    sq_pushstring(v, "inner", -1);
    sq_get(v, -2);
    sq_pushroottable(v);
    sq_call(v, 1, SQFalse, SQTrue);
    sq_pop(v, 2);
    return 0;
}
}  // namespace

// The watch hook is called at the start of each run from outside and every
// time the count it returned of loop iterations and calls runs out.
TEST_F(SquirrelTest, WatchHookCountsLoopIterationsAndCalls) {
    WatchLog log;
    sq_setsharedforeignptr(v, &log);
    sq_setwatchhook(v, WatchingHook);
    // 95 iterations of a loop with a call in each: 190 events, 19 checks.
    EXPECT_EQ("", Eval("function f() {}\nfor (local i = 0; i < 95; i++) f();"));
    EXPECT_EQ(log.runs, 1);
    EXPECT_EQ(log.checks, 19);
    // Every kind of loop, and calls in tail position that never grow the
    // stack, are counted: 60 iterations or calls make at least 5 checks.
    const char *loops[] = {
        "local i = 0; while (i < 60) i++;",
        "local i = 0; do { i++; } while (i < 60);",
        "foreach (x in array(60)) {}",
        "local i = 0; while (true) { if (++i > 60) break; else continue; }",
        "function t(n) { if (n > 0) return t(n - 1); }\nt(60);",
    };
    for (const char *loop : loops) {
        log = WatchLog{};
        EXPECT_EQ("", Eval(loop)) << loop;
        EXPECT_EQ(log.runs, 1) << loop;
        EXPECT_GE(log.checks, 5) << loop;
    }
    // Script that a host function runs for a script is not a run of its own.
    log = WatchLog{};
    SetGlobalFunction("again", CallScriptAgain);
    EXPECT_EQ("", Eval("function inner() { for (local i = 0; i < 30; i++) {} }\nagain(); again();"));
    EXPECT_EQ(log.runs, 1);
    sq_setwatchhook(v, nullptr);
    log = WatchLog{};
    EXPECT_EQ("", Eval("for (local i = 0; i < 100; i++) {}"));
    EXPECT_EQ(log.runs + log.checks, 0);
}

// An error raised by the hook stops the script where it was; raised at every
// check from then on, a script that catches it cannot go on, whether it loops
// or calls itself in tail position. Threads made by the script share the hook.
TEST_F(SquirrelTest, WatchHookStopsRunawayScriptsThatCatchItsError) {
    WatchLog log;
    log.every = 100;
    log.stopAt = 3;
    sq_setsharedforeignptr(v, &log);
    sq_setwatchhook(v, WatchingHook);
    const char *runaways[] = {
        "while (true) {}",
        "local n = 0; while (true) { try { while (true) n++; } catch (e) { n = 0; } }",
        "function spin() { try { return spin(); } catch (e) { return spin(); } }\nspin();",
        "local t = newthread(function() { while (true) {} }); t.call();",
    };
    for (const char *runaway : runaways) {
        log.checks = 0;
        EXPECT_EQ("ERROR: watch stopped it", Eval(runaway)) << runaway;
        EXPECT_GE(log.checks, 3) << runaway;
    }
}

// A native's long work counts as the loops it stands for: one call that
// copies a megabyte is checked as it goes (every 64 KiB), and the hook's
// error stops it in the middle, the object left whole. The host's own call
// of the same native, outside any run, is never checked.
TEST_F(SquirrelTest, WatchHookSeesLongNativeWorkAsItGoes) {
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_stringlib(v);
    sq_pop(v, 1);
    WatchLog log;
    log.every = 256;
    sq_setsharedforeignptr(v, &log);
    sq_setwatchhook(v, WatchingHook);
    const char *single[] = {
        "local b = blob(1 << 20);",
        "local b = blob(0); b.resize(1 << 20);",
        "local a = array(1 << 17, 0);",
        "local a = array(1 << 17, 0); a.sort();",
        "local r = regexp(\"(a|aa)*b\"); try { r.match(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"); } catch (e) {}",
    };
    for (const char *one : single) {
        log = WatchLog{};
        log.every = 256;
        EXPECT_EQ("", Eval(one)) << one;
        EXPECT_GE(log.checks, 16) << one;
    }
    // Stopped at its first check, a clone goes no further and the original
    // is whole.
    sq_setwatchhook(v, nullptr);
    EXPECT_EQ("", Eval("::b <- blob(1 << 18);"));
    sq_setwatchhook(v, WatchingHook);
    log = WatchLog{};
    log.every = 256;
    log.stopAt = 1;
    EXPECT_EQ("ERROR: watch stopped it", Eval("::c <- clone ::b;"));
    EXPECT_EQ(log.checks, 1) << "stopped at the first chunk";
    sq_setwatchhook(v, nullptr);
    EXPECT_EQ("262144 false", Eval("print(::b.len() + \" \" + (\"c\" in getroottable()))"));
    // Outside a run, nothing is checked: the host makes a blob after a run
    // has left the countdown short.
    sq_setwatchhook(v, WatchingHook);
    log = WatchLog{};
    log.every = 256;
    EXPECT_EQ("", Eval("local x = 1;"));
    log.checks = 0;
    log.stopAt = 1;
    EXPECT_NE(nullptr, sqstd_createblob(v, 1 << 20));
    sq_pop(v, 1);
    EXPECT_EQ(log.checks, 0);
    sq_setwatchhook(v, nullptr);
}

TEST_F(SquirrelTest, ScriptDebugHookReceivesLineEvents) {
    sq_enabledebuginfo(v, SQTrue);
    EXPECT_EQ("l3 ", Eval("local seen = {}; setdebughook(function(t, src, line, fn) { if (t == 'l' && line == 3 && !(line in seen)) { seen[line] <- 1; print(\"l\" + line + \" \"); } });\n"
                          "local a = 1;\n"
                          "a = a + 1;\n"
                          "setdebughook(null);"));
}
