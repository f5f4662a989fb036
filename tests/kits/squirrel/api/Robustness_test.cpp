#include "ApiFixture.h"

#include <pthread.h>

#include <functional>
#include <random>
#include <string>

namespace {
const char *kSeeds[] = {
    "local a = [1, 2, {x = 3}]; foreach (i, v in a) print(i);",
    "class A extends B { constructor(x) { base.constructor(x); } function f(a = 1, ...) { return vargv; } }",
    "function g() { try { yield 1; } catch (e) { throw e; } } switch (x) { case 1: break; default: }",
    "local s = @\"verbatim \"\"quoted\"\"\" + \"esc\\x41\\n\"; const K = -1; enum E { A = 1, B }",
    "for (local i = 0; i < 10; i += 2) { if (i % 3 == 0) continue; else break; } while (0) {} do {} while (0)",
    "local t = { [1] = 2, \"k\": 3, function m() { return ::root <- this; } }; delete t[1]; t.k <- t instanceof t;",
};
}  // namespace

TEST_F(SquirrelTest, RandomAndMutatedSourcesNeverCrashTheCompiler) {
    std::mt19937 rng(12345);
    const std::string alphabet = "{}()[];,.:=+-*/%<>!&|^~?@#\"'\\\n\t 0123456789abcdefxyz_ localfunctionclassyield";
    for (int iter = 0; iter < 3000; iter++) {
        std::string src;
        if (iter % 2 == 0) {
            src = kSeeds[iter / 2 % (sizeof(kSeeds) / sizeof(kSeeds[0]))];
            int edits = 1 + (int)(rng() % 6);
            for (int e = 0; e < edits && !src.empty(); e++) {
                size_t pos = rng() % src.size();
                switch (rng() % 3) {
                case 0: src.erase(pos, 1 + rng() % 4); break;
                case 1: src.insert(pos, 1, alphabet[rng() % alphabet.size()]); break;
                default: src[pos] = (char)(rng() % 256); break;
                }
            }
        } else {
            size_t n = rng() % 80;
            for (size_t i = 0; i < n; i++) src.push_back(alphabet[rng() % alphabet.size()]);
        }
        SQInteger top = sq_gettop(v);
        if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "fuzz", SQFalse))) {
            // compiled scripts are not run: they may loop forever
            EXPECT_EQ(OT_CLOSURE, sq_gettype(v, -1));
        }
        sq_settop(v, top);
    }
}

TEST_F(SquirrelTest, DeeplyNestedSourceIsACompileError) {
    std::string deep(100000, '(');
    EXPECT_FALSE(Run("local x = " + deep + "1;", false));
    std::string blocks(100000, '{');
    EXPECT_FALSE(Run(blocks, false));
    std::string unary(100000, '-');
    EXPECT_FALSE(Run("local y = " + unary + "1;", false));
    std::string calls;
    for (int i = 0; i < 5000; i++) calls += "f(";
    EXPECT_FALSE(Run(calls, false));
    std::string nulbyte("local a = 1;\0 print(a);", 24);
    EXPECT_FALSE(Run(nulbyte, false));
}

TEST_F(SquirrelTest, RuntimeFaultsBecomeScriptErrors) {
    EXPECT_EQ("ERROR: stack overflow", Eval("function r(n) { return r(n + 1) + 1; } r(0);"));
    EXPECT_EQ("ERROR: metamethod chain too deep (_get)",
              Eval("local t = {}.setdelegate({ function _get(k) { return this[k + \"x\"]; } }); t.a;"));
    EXPECT_EQ("ERROR: the index '10' does not exist", Eval("local a = [1]; a[10];"));
    EXPECT_EQ("ERROR: wrong number of parameters", Eval("function f(a) {} f();"));
    EXPECT_EQ("ERROR: attempt to call 'null'", Eval("local n = null; n();"));
    EXPECT_EQ("ERROR: cannot iterate integer", Eval("foreach (x in 5) {}"));
    EXPECT_EQ("ERROR: comparison between 'table' and '1'", Eval("print({} < 1)"));
    EXPECT_EQ("ERROR: sort failed", Eval("try { [3, 1, 2].sort(@(a, b) a.x); } catch (e) { throw \"sort failed\"; }"));
    // inconsistent comparators cannot corrupt the array
    EXPECT_EQ("5", Eval("local a = [5, 4, 3, 2, 1]; a.sort(@(x, y) 1); print(a.len());"));
    // stack growth while metamethods and natives run deep in the call stack
    EXPECT_EQ("T3000", Eval("class T { n = 0; function _tostring() { return \"T\" + n; } } "
                            "function r(n, o) { local a = n, b = [n], c = {x = n}; if (n == 0) return o + \"\"; o.n++; return r(n - 1, o); } "
                            "print(r(3000, T()))"));
    // tearing down very long chains of objects does not recurse on the C stack
    EXPECT_EQ("done", Eval("local l = null; for (local i = 0; i < 200000; i++) l = [l]; "
                           "local t = null; for (local i = 0; i < 200000; i++) t = {next = t}; "
                           "class N { next = null; constructor(n) { next = n; } } local c = null; "
                           "for (local i = 0; i < 100000; i++) c = N(c); "
                           "local d = {}, tail = d; for (local i = 0; i < 150000; i++) { local n = {}; tail.setdelegate(n); tail = n; } "
                           "l = null; t = null; c = null; d = null; tail = null; print(\"done\")"));
    // tail recursion runs in constant stack
    EXPECT_EQ("100000", Eval("function count(n, acc) { if (n == 0) return acc; return count(n - 1, acc + 1); } print(count(100000, 0))"));
    // the VM stays usable after all of that
    EXPECT_EQ("ok", Eval("print(\"ok\")"));
}

namespace {

// Each recursion of the machine's own code that a script can deepen, taken
// far past anything an honest script does: its delegate chains are a few
// tables long (at most 1,000 are followed), its metamethods, natives and
// generators call each other a few levels deep (at most 150), its code nests
// a few dozen levels (at most 200), and its threads call one another a few
// times (as many as the C stack allows with its reserve kept).
struct DeepCase {
    const char *name;
    std::string script;
    // The error and the script line it is told at, "text@function:line": the
    // line that went too deep or, for a chain of metamethods or generators,
    // the line whose statement started the chain (the machine's frames
    // inside it are gone by the time the error handler runs).
    const char *error;
};

// A table whose delegate chain is `n` tables long, built from its head, where
// setdelegate sees a chain of one.
const std::string kChainFromHead =
    "function chain(n) {\n"
    "    local head = {}, cur = head;\n"
    "    for (local i = 0; i < n; i++) { local next = {}; cur.setdelegate(next); cur = next; }\n"
    "    return head;\n"
    "}\n";

std::string ReadChain(const std::string &expression) {
    return kChainFromHead + "function read(t) {\n    return " + expression + ";\n}\nread(chain(150000));\n";
}

std::string Nest(const std::string &metamethod) {
    return "class Nest {\n"
           "    inner = null;\n"
           "    constructor(i) { inner = i; }\n"
           "    " + metamethod + "\n"
           "}\n";
}

const DeepCase kDeepCases[] = {
    {"missing slot", ReadChain("t.missing"), "delegate chain too deep@read:7"},
    {"len", ReadChain("t.len()"), "delegate chain too deep@read:7"},
    {"rawget", ReadChain("t.rawget(\"k\")"), "delegate chain too deep@read:7"},
    {"tostring", ReadChain("t.tostring()"), "delegate chain too deep@read:7"},
    {"chain grown from its tail",
     "function grow(n) {\n"
     "    local tail = {};\n"
     "    for (local i = 0; i < n; i++) {\n"
     "        local t = {};\n"
     "        t.setdelegate(tail);\n"
     "        tail = t;\n"
     "    }\n"
     "}\n"
     "grow(150000);\n",
     "delegate chain too deep@grow:5"},
    {"_get reading through _get",
     "function link(next) {\n"
     "    return {}.setdelegate({ function _get(k) { return next[k]; } });\n"
     "}\n"
     "local t = {};\n"
     "for (local i = 0; i < 10000; i++) t = link(t);\n"
     "t.missing;\n",
     "metamethod chain too deep (_get)@main:6"},
    {"a deep value printed",
     Nest("function _tostring() { return \"(\" + inner + \")\"; }") +
         "local deep = 0;\n"
         "for (local i = 0; i < 10000; i++) deep = Nest(deep);\n"
         "print(deep);\n",
     "metamethod chain too deep (_tostring)@main:8"},
    {"deep values compared",
     Nest("function _cmp(o) { return inner <=> o.inner; }") +
         "local a = 0, b = 0;\n"
         "for (local i = 0; i < 10000; i++) { a = Nest(a); b = Nest(b); }\n"
         "print(a < b);\n",
     "metamethod chain too deep (_cmp)@main:8"},
    {"a deep value cloned",
     "local proto = {\n"
     "    function _cloned(original) { if (original.inner) inner = clone original.inner; }\n"
     "};\n"
     "local deep = null;\n"
     "for (local i = 0; i < 10000; i++) { local t = { inner = deep }; t.setdelegate(proto); deep = t; }\n"
     "clone deep;\n",
     "metamethod chain too deep (_cloned)@main:6"},
    {"an object whose _call is itself",
     "function call() {\n"
     "    local callable = {};\n"
     "    callable.setdelegate({ _call = callable });\n"
     "    return callable();\n"
     "}\n"
     "call();\n",
     "metamethod chain too deep (_call)@call:4"},
    {"deep nesting compiled",
     "function compile(open) {\n"
     "    while (open.len() < 100000) open += open;\n"
     "    return compilestring(\"return \" + open + \"1\");\n"
     "}\n"
     "compile(\"(\");\n",
     "script too deeply nested@compile:3"},
    {"deep tables compiled", "function compile(open) {\n"
     "    while (open.len() < 100000) open += open;\n"
     "    return compilestring(\"return \" + open);\n"
     "}\n"
     "compile(\"{a=\");\n",
     "script too deeply nested@compile:3"},
    {"threads calling threads",
     "function nest(n) {\n"
     "    return newthread(nest).call(n + 1);\n"
     "}\n"
     "nest(0);\n",
     "thread call chain too deep@nest:2"},
    {"generators resuming generators",
     "local gens = [];\n"
     "function pass(i) { yield resume gens[i + 1]; }\n"
     "for (local i = 0; i < 1000; i++) gens.append(pass(i));\n"
     "resume gens[0];\n",
     "generator resume chain too deep@main:4"},
    {"sorts within the sort's compare",
     "function sortWithin(n) {\n"
     "    [2, 1].sort(function(a, b) { sortWithin(n + 1); return a <=> b; });\n"
     "}\n"
     "sortWithin(0);\n",
     "native call chain too deep@sortWithin:2"},
};

std::string g_deepError;
SQInteger RecordDeepError(HSQUIRRELVM v) {
    const SQChar *s = "";
    sq_getstring(v, 2, &s);
    g_deepError = s;
    SQStackInfos si;
    if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si))) g_deepError += std::string("@") + si.funcname + ":" + std::to_string(si.line);
    return 0;
}

// Runs fn on a thread of its own whose stack is `bytes` long, as a worker
// thread with a small stack would run scripts.
void OnThreadWithStack(size_t bytes, const std::function<void()> &fn) {
    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, bytes));
    pthread_t thread;
    const auto body = [](void *p) -> void * {
        (*static_cast<const std::function<void()> *>(p))();
        return nullptr;
    };
    ASSERT_EQ(0, pthread_create(&thread, &attr, body, const_cast<std::function<void()> *>(&fn)));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

class DeepRecursionTest : public SquirrelTest {
protected:
    // Each case fails with its error at its line, reported to the error
    // handler, and the machine goes on.
    void RunDeepCases() {
        sq_newclosure(v, RecordDeepError, 0);
        sq_seterrorhandler(v);
        for (const DeepCase &c : kDeepCases) {
            SCOPED_TRACE(c.name);
            g_deepError.clear();
            EXPECT_FALSE(Run(c.script));
            EXPECT_EQ(c.error, g_deepError);
            EXPECT_EQ("ok", Eval("print(\"ok\")"));
        }
    }
};

TEST_F(DeepRecursionTest, EachRecursionAScriptDeepensEndsInAnErrorAtItsLine) { RunDeepCases(); }

// The bounds count levels and measure the C stack as well: a thread with a
// small stack reaches the same errors sooner, never the end of its stack.
TEST_F(DeepRecursionTest, OnASmallStackTheSameErrorsComeSooner) {
    OnThreadWithStack(size_t(256) << 10, [this] { RunDeepCases(); });
}

// The longest chain allowed, built either way, is followed to its end; one
// table more is refused.
TEST_F(DeepRecursionTest, ChainsOfTheLongestAllowedLengthWork) {
    EXPECT_EQ("7 7", Eval(kChainFromHead +
                         "local head = chain(1000), tail = head;\n"
                         "while (tail.getdelegate()) tail = tail.getdelegate();\n"
                         "tail.x <- 7;\n"
                         "local grown = {};\n"
                         "for (local i = 0; i < 1000; i++) { local t = {}; t.setdelegate(grown); grown = t; }\n"
                         "local last = grown;\n"
                         "while (last.getdelegate()) last = last.getdelegate();\n"
                         "last.y <- 7;\n"
                         "print(head.x + \" \" + grown.y);\n"));
    EXPECT_EQ("ERROR: delegate chain too deep", Eval(kChainFromHead + "local t = {}; t.setdelegate(chain(1000));"));
    EXPECT_EQ("ERROR: delegate chain too deep", Eval(kChainFromHead + "local t = chain(1001); t.missing;"));
}
