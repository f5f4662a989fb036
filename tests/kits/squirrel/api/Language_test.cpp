/*
 * Runs small scripts through the interpreter and compares what they print, or the error they end
 * with, to an expected string. The table kCases drives one parameterized test: each row becomes
 * its own gtest case, whose source goes to Eval and whose result must match exactly. A separate
 * test at the end works on the constant table through the C API, because it has to change an enum
 * value between compiling a script and calling it.
 */
#include "ApiFixture.h"

namespace {
// One row of the table. The pointers refer to string literals, which live as long as the program,
// so copying a Case into gtest's parameter list is cheap and leaves nothing to free.
struct Case {
    // Becomes the last part of the gtest name, so it must be unique in the table and hold only
    // letters, digits and underscores; gtest aborts on a duplicate or invalid name.
    const char *name;
    // A complete script that must print its own result, since a returned value is not compared.
    // Several values are joined into one print, so a single row can check a group of related
    // operations.
    const char *src;
    // The exact text, with no newline added: a script that prints none must not have one here. A
    // row that should fail gives the message after "ERROR: ", as assert(1 == 2) does with "ERROR:
    // assertion failed".
    const char *expected;
};

// Some results are easy to misread. In const_enum the automatic counter advances only on members
// without a value, so A is 0, B is 7 and C2 is 1, and 3 + 7 + 1 + 0 prints 11. In newslot_delslot
// the _newslot hook stores 4 * 2, and _delslot only logs, so t.a is still 8 after the delete. In
// array_delegates the sorted array becomes [0, 3, 5, 9, -1, -1] after insert, remove and resize,
// hence length 6, top -1 and 9 found at index 3; the closing "-15" is the popped -1 followed by
// the new length 5.
const Case kCases[] = {
    {"int_division_truncates", "print((7/2) + \" \" + (-7/2) + \" \" + (7%-3) + \" \" + (-7%3))", "3 -3 1 -1"},
    {"division_by_zero", "local z = 0; print(1/z)", "ERROR: division by zero"},
    {"modulo_by_zero", "local z = 0; print(1%z)", "ERROR: modulo by zero"},
    {"float_prints_like_g", "print(1.0 + \" \" + 0.5 + \" \" + 1e20 + \" \" + (1/3.0))", "1 0.5 1e+20 0.333333"},
    {"int64", "print(0x7FFFFFFFFFFFFFFF + \" \" + (1 << 40) + \" \" + _intsize_ + \" \" + _floatsize_)",
     "9223372036854775807 1099511627776 8 4"},
    {"missing_index_text", "local t = {}; print(t.foo)", "ERROR: the index 'foo' does not exist"},
    {"call_non_function", "local x = 3; x()", "ERROR: attempt to call 'integer'"},
    {"bad_arith", "print({} - 1)", "ERROR: arith op - on between 'table' and 'integer'"},
    {"table_insertion_order",
     "local t = {}; foreach (k in [\"z\", \"a\", \"m\", 5, \"b\"]) t[k] <- 1; delete t.a; t.q <- 2; "
     "foreach (k, v in t) print(k + \",\")",
     "z,m,5,b,q,"},
    {"outers_shared", "local n = 0; local inc = function() { n += 1; }; local get = @() n; inc(); inc(); print(get())",
     "2"},
    {"closure_counter",
     "function mk() { local c = 0; return function() { return ++c; } } local a = mk(), b = mk(); a(); a(); "
     "print(a() + \" \" + b())",
     "3 1"},
    {"default_params", "function f(a, b = 10, c = \"x\") { return a + b + c; } print(f(1) + f(1, 2) + f(1, 2, 3))",
     "11x3x6"},
    {"varargs", "function f(a, ...) { return a + vargv.len() + (vargv.len() ? vargv[0] : 0); } print(f(1) + \" \" + f(1, 5, 6))",
     "1 8"},
    {"lambda", "local sq = @(x) x * x; print([1, 2, 3].map(sq).reduce(@(a, b) a + b))", "14"},
    {"const_enum", "const C = 3; enum E { A, B = 7, C2 } print(C + E.B + E.C2 + E.A)", "11"},
    {"root_access", "::g <- 5; local function f() { local g = 1; return ::g + g; } print(f())", "6"},
    // '::' reads the running closure's root: the one setroot gave it
    {"root_after_setroot",
     "::g <- 1; local t = { g = 2 }; local function f() { return ::g; } f.setroot(t); "
     "print(f() + \" \" + ::g + \" \" + (f.getroot() == t))",
     "2 1 true"},
    {"typeof_and_type",
     "print(typeof 1 + typeof 1.5 + typeof \"s\" + typeof {} + typeof [] + typeof print + typeof null + typeof true)",
     "integerfloatstringtablearrayfunctionnullbool"},
    {"in_and_delete", "local t = {a = 1}; local r = (\"a\" in t) + \" \"; delete t.a; print(r + (\"a\" in t))",
     "true false"},
    {"instanceof_and_base",
     "class A { function n() { return \"A\"; } } class B extends A { function n() { return \"B\" + base.n(); } } "
     "local b = B(); print(b.n() + (b instanceof A) + (b instanceof B) + (A() instanceof B))",
     "BAtruetruefalse"},
    {"static_members", "class K { static count = [0]; constructor() { count[0]++; } } K(); K(); print(K.count[0])", "2"},
    {"metamethods_arith",
     "class V { x = 0; constructor(a) { x = a; } function _add(o) { return V(x + o.x); } function _sub(o) { return V(x - o.x); } "
     "function _mul(o) { return V(x * o); } function _unm() { return V(-x); } function _tostring() { return \"V\" + x; } "
     "function _cmp(o) { return x <=> o.x; } } local a = V(2), b = V(5); "
     "print((a + b) + \" \" + (b - a) + \" \" + (a * 3) + \" \" + (-a) + \" \" + (a < b) + \" \" + (a <=> b))",
     "V7 V3 V6 V-2 true -1"},
    {"metamethods_get_set",
     "local store = {}; local d = { function _get(k) { if (k == \"magic\") return 42; throw null; } "
     "function _set(k, v) { store[k] <- v; } }; local t = {}.setdelegate(d); t.zz = 3; "
     "print(t.magic + \" \" + store.zz + \" \" + (\"magic\" in t))",
     "42 3 false"},
    {"metamethods_call_typeof_nexti",
     "class C { function _call(self, a) { return a * 2; } function _typeof() { return \"CC\"; } "
     "function _nexti(prev) { if (prev == null) return 0; if (prev < 2) return prev + 1; return null; } "
     "function _get(i) { return i * 10; } } local c = C(); local s = \"\"; foreach (k, v in c) s += k + \":\" + v + \" \"; "
     "print(c(21) + \" \" + typeof c + \" \" + s)",
     "42 CC 0:0 1:10 2:20 "},
    {"metamethods_inherited_cloned",
     "class P { static kids = []; function _inherited(attr) { kids.append(1); } } class Q extends P {} class R extends P {} "
     "class W { n = 1; function _cloned(o) { n = o.n + 1; } } local w = W(); local w2 = clone w; "
     "print(P.kids.len() + \" \" + w2.n)",
     "2 2"},
    {"newslot_delslot",
     "local log = []; local d = { function _newslot(k, v) { log.append(k); rawset(k, v * 2); } "
     "function _delslot(k) { log.append(\"del\" + k); } }; local t = {}.setdelegate(d); t.a <- 4; delete t.a; "
     "print(log[0] + log[1] + t.a)",
     "adela8"},
    {"switch", "foreach (i in [1, 2, 9]) switch (i) { case 1: print(\"a\"); case 2: print(\"b\"); break; default: print(\"d\"); }",
     "abbd"},
    {"try_catch_rethrow",
     "function f() { try { throw {code = 7}; } catch (e) { throw e.code + 1; } } try { f(); } catch (x) { print(x); }", "8"},
    {"loops_break_continue",
     "local s = 0; for (local i = 0; i < 10; i++) { if (i == 2) continue; if (i == 6) break; s += i; } "
     "local j = 0; while (true) { if (++j > 3) break; } do { s += 100; } while (false); print(s + \" \" + j)",
     "113 4"},
    {"foreach_kinds",
     "local s = \"\"; foreach (i, c in \"ab\") s += i + c.tochar(); foreach (v in [7, 8]) s += v; "
     "function g() { yield 1; yield 2; } foreach (i, v in g()) s += i + \"=\" + v; print(s)",
     "0a1b780=11=2"},
    {"generators_resume",
     "function g() { local x = 0; while (true) { yield x; x += 10; } } local gen = g(); "
     "print(resume gen + \" \" + resume gen + \" \" + gen.getstatus())",
     "0 10 suspended"},
    {"string_delegates",
     "local s = \"Hello World\"; print(s.len() + s.slice(0, 5) + s.find(\"World\") + s.tolower() + s.toupper().slice(-5) + \"42\".tointeger() + \"ff\".tointeger(16) + \"2.5\".tofloat())",
     "11Hello6hello worldWORLD422552.5"},
    {"array_delegates",
     "local c = [3, 1, 2]; c.sort(@(x, y) y <=> x); local a = [5, 3, 9, 1]; a.sort(); local b = a.slice(1, 3); a.insert(0, 0); a.remove(1); a.resize(6, -1); "
     "print(a.len() + \":\" + a.top() + \":\" + b[0] + b[1] + \":\" + a.find(9) + \":\" + a.filter(@(i, v) v > 3).len() + \":\" + "
     "c[0] + \":\" + a.pop() + a.len())",
     "6:-1:35:3:2:3:-15"},
    {"table_delegates",
     "local t = {a = 1, b = 2}; t.rawset(\"c\", 3); print(t.len() + \" \" + t.rawget(\"c\") + \" \" + t.rawin(\"a\") + \" \" + "
     "t.rawdelete(\"a\") + \" \" + t.len() + \" \" + (t.getdelegate() == null))",
     "3 3 true 1 2 true"},
    {"number_delegates", "print(3.7.tointeger() + \" \" + (3).tofloat() + \" \" + (65).tochar() + \" \" + true.tointeger())",
     "3 3 A 1"},
    {"closure_delegates",
     "function f(a, b) { return this.k + a + b; } local env = {k = 100}; "
     "print(f.call(env, 1, 2) + \" \" + f.acall([env, 3, 4]) + \" \" + f.bindenv(env)(5, 6) + \" \" + f.getinfos().parameters.len())",
     "103 107 111 3"},
    {"compilestring", "local f = compilestring(\"return 6 * 7\"); print(f())", "42"},
    {"callee_and_stackinfos",
     "function named(p) { local q = p * 2; local i = getstackinfos(1); return i.func + \":\" + i.line + \":\" + i.locals.q; } "
     "print(named(4) + \" \" + (callee() == null))",
     "named:1:8 false"},
    {"clone_table_array",
     "local t = {a = [1]}; local c = clone t; c.a.append(2); local arr = [1, 2]; local ac = clone arr; ac.append(3); "
     "print(t.a.len() + \" \" + arr.len() + \" \" + ac.len())",
     "2 2 3"},
    {"assert_fails", "assert(1 == 2)", "ERROR: assertion failed"},
    {"string_escapes", "print(\"a\\tb\\x41\\u00e9\" + @\"raw\\n\"\"q\"\"\" + 'c')", "a\tbA\xc3\xa9raw\\n\"q\"99"},
    {"bitwise", "print((5 & 3) + \" \" + (5 | 3) + \" \" + (5 ^ 3) + \" \" + (~0) + \" \" + (-16 >> 2) + \" \" + (-1 >>> 60))",
     "1 7 6 -1 -4 15"},
    {"compound_assignment",
     "local t = {v = 1}; t.v += 4; t.v *= 3; t.v -= 1; t.v /= 2; t.v %= 4; local a = [1]; a[0] += 9; local s = \"x\"; s += 1; "
     "print(t.v + \" \" + a[0] + \" \" + s)",
     "3 10 x1"},
    {"class_locked_fields",
     "class C { a = 1; } local c = C(); C.m <- function() { return 5; }; local ok = c.m(); "
     "try { C.newfield <- 1; } catch (e) { print(ok + \" \" + e); }",
     "5 trying to modify a class that has already been instantiated"},
    {"threads",
     "local co = newthread(function(a) { local b = suspend(a + 1); return b * 2; }); "
     "local r1 = co.call(1); local st = co.getstatus(); local r2 = co.wakeup(10); print(r1 + \" \" + st + \" \" + r2 + \" \" + co.getstatus())",
     "2 suspended 20 idle"},
};

// Adds the Case parameter to the shared fixture. Gtest constructs a new fixture object for each
// row, so rows can fail, be filtered and be rerun separately.
class LanguageTest : public SquirrelTest, public ::testing::WithParamInterface<Case> {};

TEST_P(LanguageTest, ScriptPrintsExpected) {
    const Case &c = GetParam();
    // The source is streamed into the failure message because the row name alone does not show
    // which expression went wrong.
    EXPECT_EQ(c.expected, Eval(c.src)) << c.src;
}

// The lambda replaces gtest's numeric suffixes with the row names, giving for example
// Scripts/LanguageTest.ScriptPrintsExpected/int64, so inserting a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(Scripts, LanguageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
}  // namespace

// Shows that a table placed in the constant table acts as an enum for scripts compiled afterwards,
// and that its values are copied into the compiled code.
TEST_F(SquirrelTest, EnumTablesRegisteredInConstTableAreSubstituted) {
    // Baseline: while the constant table lacks the name, it is an ordinary lookup that fails when
    // the script runs.
    EXPECT_EQ("ERROR: the index 'MissionKind' does not exist", Eval("print(MissionKind.FREE_HUNT)"));
    sq_pushconsttable(v);
    sq_pushstring(v, "MissionKind", -1);
    sq_newtable(v);
    sq_pushstring(v, "FREE_HUNT", -1);
    sq_pushinteger(v, 3);
    // The first call stores FREE_HUNT = 3 in the new table; the second stores that table as
    // MissionKind in the constant table. Each pops its key and value, so the container is at -3
    // both times.
    sq_newslot(v, -3, SQFalse);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    EXPECT_EQ("3", Eval("print(MissionKind.FREE_HUNT)"));
    // substitution happens at compile time: later changes do not reach compiled code
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, "return MissionKind.FREE_HUNT", 28, "", SQFalse)));
    // The compiled closure stays at the bottom of the stack while the enum is edited above it.
    sq_pushconsttable(v);
    sq_pushstring(v, "MissionKind", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushstring(v, "FREE_HUNT", -1);
    sq_pushinteger(v, 4);
    // sq_set replaces the value of an existing slot, so the enum now says 4 while the closure was
    // compiled with 3.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_set(v, -3)));
    // Removes the enum table and the constant table, leaving the closure on top, ready to be
    // called.
    sq_pop(v, 2);
    // The root table is the closure's this, the one argument counted in the call.
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    // Getting 4 here would mean the closure had looked the enum up at call time.
    EXPECT_EQ(3, r);
    // An unknown member of a known enum is rejected by the compiler, unlike the unknown name at
    // the start. The expected text is 42 characters long, so only that prefix is compared and
    // whatever follows it in the message is ignored.
    EXPECT_EQ("ERROR: invalid constant [MissionKind.NOPE]", Eval("print(MissionKind.NOPE)").substr(0, 42));
}
