#include "ApiFixture.h"

#include <random>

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
    EXPECT_EQ("ERROR: Native stack overflow",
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
                           "for (local i = 0; i < 100000; i++) c = N(c); l = null; t = null; c = null; print(\"done\")"));
    // tail recursion runs in constant stack
    EXPECT_EQ("100000", Eval("function count(n, acc) { if (n == 0) return acc; return count(n - 1, acc + 1); } print(count(100000, 0))"));
    // the VM stays usable after all of that
    EXPECT_EQ("ok", Eval("print(\"ok\")"));
}
