// Saving closures with sq_writeclosure and loading them with sq_readclosure:
// loaded functions behave like the compiled ones, and broken or hostile
// streams are refused with an error instead of being run.
#include "ApiFixture.h"

#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

#include "sqobject.h"
#include "sqopcodes.h"
#include "sqserialize.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Write callback for sq_writeclosure. Each call appends its block to the Bytes that `up` points
// at, so blocks end up in call order whatever their sizes. Returning `size` reports the whole
// block as written.
SQInteger AppendBytes(SQUserPointer up, SQUserPointer data, SQInteger size) {
    auto *out = static_cast<Bytes *>(up);
    out->insert(out->end(), (const uint8_t *)data, (const uint8_t *)data + size);
    return size;
}

// State that ReadBytes carries from one call to the next. It only borrows the byte vector, which
// must outlive the read and keep its size, because `pos` is an index into it.
struct Source {
    const Bytes *bytes;
    size_t pos = 0;
    size_t maxChunk = SIZE_MAX;  // hands out at most this many bytes per call
};

// Read callback for sq_readclosure. It delivers the smallest of what was asked for, what is left
// and the chunk limit. With 10 bytes, pos 8 and size 4 it copies 2 and moves pos to 10; the next
// call returns 0, which is how the reader learns the stream has ended.
SQInteger ReadBytes(SQUserPointer up, SQUserPointer data, SQInteger size) {
    auto *src = static_cast<Source *>(up);
    size_t n = std::min({(size_t)size, src->bytes->size() - src->pos, src->maxChunk});
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (n > 0) memcpy(data, src->bytes->data() + src->pos, n);
    src->pos += n;
    return (SQInteger)n;
}

// Stores the checksum a stream must end with after its bytes were edited.
void Reseal(Bytes &b) {
    // The sum covers everything before the last four bytes, where it is stored itself. The stream
    // must hold at least four bytes, otherwise the unsigned subtraction wraps around.
    uint32_t sum = SQStreamChecksum(b.data(), b.size() - 4);
    // Stored lowest byte first, whatever the byte order of the host: a sum of 0x11223344 becomes
    // 44 33 22 11.
    for (int i = 0; i < 4; i++) b[b.size() - 4 + (size_t)i] = (uint8_t)(sum >> (8 * i));
}

// Gives the prototype the closure itself uses, not a copy, so an edit made through it shows up in
// the next WriteTop. The value at `idx` must be a script closure, as its type is not checked here,
// and it has to stay on the stack while the pointer is in use.
SQFunctionProto *ProtoAt(HSQUIRRELVM v, SQInteger idx) {
    HSQOBJECT o;
    sq_getstackobj(v, idx, &o);
    return _closure(o)->proto();
}

}  // namespace

// Helpers that move a script between three forms: source text, a closure on top of the VM stack,
// and saved bytes. CompileTop and Load leave a closure on the stack, WriteTop reads it without
// removing it, and Save and RunStream restore the stack height. The two Fresh helpers replace `v`,
// so only plain C++ values such as Bytes and std::string outlast a call to them.
class SerializeTest : public SquirrelTest {
protected:
    // Compiles src under the given source name and leaves the closure on the stack.
    void CompileTop(const std::string &src, const char *source = "script.nut") {
        // ASSERT_TRUE returns from the enclosing function, so it needs a void one; that is why the
        // closure is handed over on the stack. The failure ends this helper only, not its caller.
        // Passing SQTrue has the compiler report its error, which the failure message then shows
        // through Err().
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), source, SQTrue))) << Err();
    }
    // Saves the closure on top of the stack and leaves it there, so callers pop it or go on to
    // call it. A failure is recorded with EXPECT because a function that returns a value cannot
    // use ASSERT.
    Bytes WriteTop() {
        Bytes out;
        EXPECT_TRUE(SQ_SUCCEEDED(sq_writeclosure(v, AppendBytes, &out))) << LastError();
        return out;
    }
    Bytes Save(const std::string &src, const char *source = "script.nut") {
        CompileTop(src, source);
        Bytes b = WriteTop();
        sq_pop(v, 1);
        return b;
    }
    // Loads a stream; on success the closure is left on the stack.
    bool Load(const Bytes &b, size_t maxChunk = SIZE_MAX) {
        // The height is compared on both outcomes: a successful load must add exactly one value
        // and a refused one must leave nothing behind. Callers depend on this when they return or
        // loop after a failure without popping.
        SQInteger top = sq_gettop(v);
        Source src{&b, 0, maxChunk};
        bool ok = SQ_SUCCEEDED(sq_readclosure(v, ReadBytes, &src));
        EXPECT_EQ(sq_gettop(v), top + (ok ? 1 : 0));
        return ok;
    }
    // Loads and runs a stream with the root table as 'this'; returns the
    // printed output or "ERROR: <message>".
    std::string RunStream(const Bytes &b) {
        // Output from earlier runs is dropped so that the result holds only what this stream
        // prints.
        Out().clear();
        SQInteger top = sq_gettop(v);
        // Nothing has to be popped here, since a refused load leaves the stack as it was.
        if (!Load(b)) return "ERROR: " + LastError();
        // The root table is the single argument counted in the call below, because Squirrel counts
        // `this` as a parameter.
        sq_pushroottable(v);
        bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse));
        // sq_call removes the arguments but leaves the closure; going back to the recorded top
        // drops it on success and on failure alike.
        sq_settop(v, top);
        return ok ? Out() : "ERROR: " + LastError();
    }
    // Runs src from source in a fresh VM and returns what it printed.
    std::string RunFresh(const std::string &src) {
        // Closing the VM discards its globals, constants and stack, so the script cannot lean on
        // anything an earlier one left behind. SetUp is called by hand to build the replacement.
        sq_close(v);
        SetUp();
        return Eval(src);
    }
    // Loads b in a fresh VM and runs it.
    std::string RunStreamFresh(const Bytes &b) {
        // The bytes are all that crosses into the new VM. A function that still relied on a
        // string, constant or global of the VM that compiled it would fail or print something else
        // here.
        sq_close(v);
        SetUp();
        return RunStream(b);
    }
};

// Scripts covering the language features whose compiled form has to survive
// the trip: each runs the same from source and from its saved stream, and
// saving the loaded function again gives the same bytes.
TEST_F(SerializeTest, LoadedScriptsBehaveLikeTheCompiledOnes) {
    // Each script has to print something, and its output must not contain "ERROR", because the
    // loop below treats both as a failed baseline. In the class script, for example, Derived(3) +
    // Derived(4) makes Derived(7), whose x is 14 and y is 7, so get() prints 21 only if base
    // calls, metamethods and constructors all survive.
    const char *scripts[] = {
        // nested functions and closures over locals and over outer free variables
        "function outer(n) {\n"
        "  local count = n;\n"
        "  function mid() { return function() { count += 1; return count; }; }\n"
        "  return mid();\n"
        "}\n"
        "local c = outer(10); c(); print(c() + \"\\n\");\n"
        "local adders = []; for (local i = 0; i < 3; i++) adders.append(@(x) x + i);\n"
        "foreach (a in adders) print(a(100) + \" \");\n",
        // classes: inheritance, constructors, base calls, statics, metamethods, attributes
        "class Base { x = 1; static K = \"k\"; constructor(v) { x = v; } function get() { return x; } }\n"
        "class Derived extends Base </ tag = \"d\" /> {\n"
        "  y = null;\n"
        "  constructor(v) { base.constructor(v * 2); y = v; }\n"
        "  function get() { return base.get() + y; }\n"
        "  function _add(o) { return Derived(y + o.y); }\n"
        "  function _tostring() { return \"D(\" + y + \")\"; }\n"
        "}\n"
        "local d = Derived(3) + Derived(4);\n"
        "print(d.get() + \" \" + d + \" \" + Derived.K + \" \" + Derived.getattributes(null).tag + \" \" +\n"
        "      (d instanceof Base) + \"\\n\");\n",
        // generators, resume and foreach over a generator, yield inside try
        "function gen(n) { for (local i = 0; i < n; i++) { try { yield i * i; } catch (e) {} } return -1; }\n"
        "foreach (v in gen(4)) print(v + \",\");\n"
        "local g = gen(2); print(resume g); print(resume g); print(resume g);\n",
        // default parameters and variadic functions
        "function f(a, b = 10, c = \"s\") { return a + b + c; }\n"
        "function va(first, ...) { local s = first; foreach (x in vargv) s += x; return s + \"/\" + vargv.len(); }\n"
        "print(f(1) + \" \" + f(1, 2) + \" \" + f(1, 2, \"t\") + \" \" + va(1) + \" \" + va(1, 2, 3) + \"\\n\");\n"
        "local lam = @(x, y = 5) x * y; print(lam(3) + \"\\n\");\n",
        // every literal kind, including strings with embedded zero bytes
        "local t = { i = 123456789012, n = -9223372036854775807, h = 0xFF, f = 2.5, e = 1e-3, s = \"a\\x00b\",\n"
        "            c = 'c', yes = true, no = false, nothing = null };\n"
        "local keys = []; foreach (k, v in t) keys.append(k); keys.sort();\n"
        "foreach (k in keys) print(k + \"=\" + t[k] + \";\");\n"
        "print(t.s.len() + \" \" + (t.f * 2) + \" \" + typeof t.e + \"\\n\");\n",
        // control flow: try/catch/throw, switch, loops with break and continue, foreach over strings and tables
        "local out = \"\";\n"
        "try { throw \"boom\"; } catch (e) { out += e; }\n"
        "for (local i = 0; i < 10; i++) { if (i % 2) continue; if (i > 6) break; out += i; }\n"
        "local j = 0; do { j++; } while (j < 5); out += j;\n"
        "switch (j) { case 5: out += \"five\"; break; default: out += \"?\"; }\n"
        "foreach (ch in \"ab\") out += ch;\n"
        "local sum = 0; foreach (k, val in { a = 1, b = 2 }) sum += val; out += sum;\n"
        "local arr = [1, [2, 3], { k = [4] }]; out += arr[1][1] + arr[2].k[0];\n"
        "enum Color { Red, Green = 5 } const LIMIT = 7; out += Color.Green + LIMIT;\n"
        "print(out + \"\\n\");\n",
    };
    for (const char *script : scripts) {
        SCOPED_TRACE(script);
        // The source run comes first and serves as the reference. The checks after it keep two
        // runs that fail in the same way from counting as a match.
        std::string expected = RunFresh(script);
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(expected.find("ERROR"), std::string::npos) << expected;
        Bytes saved = Save(script);
        EXPECT_EQ(RunStreamFresh(saved), expected);

        // The VM is now the one RunStreamFresh created, so the second save is made from a function
        // that was itself loaded. Equal bytes show that the load lost nothing the writer records.
        ASSERT_TRUE(Load(saved));
        EXPECT_EQ(WriteTop(), saved);
        sq_pop(v, 1);
    }
}

// With a chunk limit of 1, ReadBytes hands over a single byte even when the reader asks for a
// whole integer or string. The reader therefore has to keep asking until a field is complete, and
// must take only a count of 0, not a short count, as the end of the stream.
TEST_F(SerializeTest, ReadsFromCallbacksThatDeliverFewBytesAtATime) {
    Bytes saved = Save("print(\"pieces \" + [1, 2, 3].len());");
    ASSERT_TRUE(Load(saved, 1));
    sq_pushroottable(v);
    Out().clear();
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_EQ(Out(), "pieces 3");
}

// The loaded function keeps its source name and line table, so a runtime
// error still points at the script and line that raised it.
namespace {
// A global because the error handler is a plain function that receives only the VM. The test
// clears it before the call, so a handler that did not run shows up as an empty string.
std::string g_errorWhere;
// Walks the call stack outwards from level 0 and stops at the first frame that is not native. The
// handler is a native function itself, so its own frame must be passed over to reach the script
// function that raised the error.
SQInteger RecordErrorSite(HSQUIRRELVM v) {
    SQStackInfos si;
    for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++) {
        if (strcmp(si.source, "NATIVE") != 0) {
            g_errorWhere = std::string(si.source) + ":" + std::to_string(si.line) + ":" + si.funcname;
            break;
        }
    }
    // Zero tells the VM that the handler leaves no return value on the stack.
    return 0;
}
}  // namespace

TEST_F(SerializeTest, RuntimeErrorsInLoadedCodeNameTheSourceAndLine) {
    Bytes saved = Save("local a = 1;\n"
                       "function explode(t) {\n"
                       "  local x = 2;\n"
                       "  return t.missing + x;\n"
                       "}\n"
                       "explode({});\n",
                       "scripts/mission.nut");
    // A new VM ensures that the source name and line can come only from the stream, not from the
    // function compiled above.
    sq_close(v);
    SetUp();
    g_errorWhere.clear();
    sq_newclosure(v, RecordErrorSite, 0);
    sq_seterrorhandler(v);
    ASSERT_TRUE(Load(saved));
    sq_pushroottable(v);
    // The last argument must be SQTrue here: it makes the VM call the error handler, which is what
    // fills g_errorWhere. The other calls in these tests pass SQFalse and read the error
    // afterwards.
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    EXPECT_EQ(g_errorWhere, "scripts/mission.nut:4:explode");
}

// A closure returned by a script carries its default parameter values along.
TEST_F(SerializeTest, ClosureDefaultValuesTravelWithIt) {
    // The returned function does not use k, so it has no free variables and the writer accepts it.
    ASSERT_TRUE(Run("function make() { local k = 7; return function(a, b = 3.5, c = \"z\") { return a + b + c; }; }"));
    ASSERT_TRUE(Run("::made <- make();"));
    sq_pushroottable(v);
    sq_pushstring(v, "made", -1);
    // sq_get replaces the key on top with the value found, which leaves the closure on top for
    // WriteTop. Index -2 is the root table below the key.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    Bytes saved = WriteTop();
    // The defaults were values held by the closure in this VM; after the change of VM they can
    // only come from the stream.
    sq_close(v);
    SetUp();
    ASSERT_TRUE(Load(saved));
    sq_pushroottable(v);
    // Only `a` is passed, so both defaults are needed: 1 + 3.5 gives 4.5, and adding "z" gives
    // "4.5z". The argument count of 2 in the call is `this` plus `a`.
    sq_pushinteger(v, 1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse))) << LastError();
    const SQChar *s = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
    EXPECT_STREQ(s, "4.5z");
}

// Each case pushes a value that sq_writeclosure must turn down with a message naming the reason.
// The messages are matched as substrings, so their surrounding wording may change without breaking
// the test.
TEST_F(SerializeTest, WriterRefusesWhatCannotBeSaved) {
    struct Case {
        const char *what;
        std::function<void()> push;
        const char *message;
    };
    // Builds a push function from a script body. The body is wrapped in a function that is called
    // at once, and its result goes through the global `r` to the stack. `src` is captured as a
    // pointer, so it has to outlive the case table, as the string literals used here do.
    auto fromScript = [this](const char *src) {
        return [this, src] {
            ASSERT_TRUE(Run(std::string("::r <- (function() {") + src + "})();"));
            sq_pushroottable(v);
            sq_pushstring(v, "r", -1);
            ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        };
    };
    const Case cases[] = {
        {"native closure", [this] { sq_newclosure(v, RecordErrorSite, 0); }, "native closures cannot be serialized"},
        {"free variables", fromScript("local n = 1; return function() { return n; };"), "free variables"},
        {"not a closure", [this] { sq_pushinteger(v, 5); }, "not a closure"},
        {"table default value", fromScript("return function(a, b = {}) { return b; };"),
         "cannot serialize a table default parameter value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.push();
        Bytes out;
        EXPECT_TRUE(SQ_FAILED(sq_writeclosure(v, AppendBytes, &out)));
        EXPECT_NE(LastError().find(c.message), std::string::npos);
        // The push functions leave different amounts behind: the scripted ones also leave the root
        // table under their value. Clearing the whole stack covers both kinds.
        sq_settop(v, 0);
    }
}

TEST_F(SerializeTest, StreamsFromOtherBuildsAreRefused) {
    const Bytes good = Save("print(1);");
    struct Case {
        size_t offset;
        uint8_t value;
        const char *message;
    };
    // Each entry overwrites one header byte at a fixed offset, so a change to the header layout
    // means updating these offsets. The values have to differ from what this build writes, which
    // the loop asserts before each edit.
    const Case cases[] = {
        {0, 0x00, "bad header tag"},
        {3, 'X', "bad header tag"},
        {6, 2, "format version 2"},
        {10, 4, "integer 4"},
        {11, 8, "float 8"},
        {12, 2, "char 2"},
        {13, (uint8_t)(OP_LAST + 1), "different instruction set"},
    };
    // The unedited stream must pass first; otherwise the refusals below would prove nothing.
    EXPECT_TRUE(SQStreamHeaderAccepted(good.data(), good.size()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        Bytes b = good;
        ASSERT_NE(b[c.offset], c.value);
        b[c.offset] = c.value;
        // Without a fresh checksum the stream would already be damaged in a second way, and the
        // refusal could not be put down to the edited field.
        Reseal(b);
        // The header check on its own and the full load must agree, so both are tried on the same
        // bytes.
        EXPECT_FALSE(SQStreamHeaderAccepted(b.data(), b.size()));
        EXPECT_FALSE(Load(b));
        EXPECT_NE(LastError().find(c.message), std::string::npos) << LastError();
    }
    // a stream cut inside its header is refused by the same first checks
    EXPECT_FALSE(SQStreamHeaderAccepted(good.data(), 13));
}

TEST_F(SerializeTest, TruncatedStreamsAreRefusedAtEveryLength) {
    const Bytes good = Save("class A { function f(x = 1) { return [x, 2.5, \"s\"]; } }\n"
                            "function g(...) { foreach (v in vargv) yield v; }\n"
                            "print(A().f()[0]);\n");
    // Covers each shorter length, from the empty stream to one missing only its last byte. Cuts
    // inside the final checksum are included, and they too must be reported as an early end, not
    // as a wrong sum.
    for (size_t len = 0; len < good.size(); len++) {
        Bytes cut(good.begin(), good.begin() + (std::ptrdiff_t)len);
        ASSERT_FALSE(Load(cut)) << "length " << len;
        EXPECT_NE(LastError().find("unexpected end of bytecode stream"), std::string::npos) << len;
    }
    Bytes longer = good;
    // An extra byte after the checksum must not matter: the reader finds the end from the content
    // it reads, not from the size of the buffer.
    longer.push_back(0);
    ASSERT_TRUE(Load(longer));  // the reader stops at the end of the closure
    // The closure loaded from the longer stream is still on the stack. That does no harm, because
    // RunStream goes back to the height it found.
    EXPECT_EQ(RunStream(good), "1");
}

// Unlike the header test, this one does not reseal the edited bytes, so a flip in ordinary data is
// left to the checksum to catch. Flips in the last four bytes damage the stored sum itself.
TEST_F(SerializeTest, EverySingleBitFlipIsRefused) {
    const Bytes good = Save("local t = { a = [1, 2.0, \"x\", null, true] }; function f(p, q = 2) { return p + q; }\n"
                            "print(f(t.a[0]));\n");
    // Makes eight loads per byte, so a 200-byte stream means 1,600 loads; keep the script short.
    // The message is only required to be non-empty, because the position of the flip decides which
    // check refuses the stream first.
    for (size_t i = 0; i < good.size(); i++) {
        for (int bit = 0; bit < 8; bit++) {
            Bytes b = good;
            b[i] ^= (uint8_t)(1u << bit);
            ASSERT_FALSE(Load(b)) << "byte " << i << " bit " << bit;
            ASSERT_FALSE(LastError().empty());
        }
    }
}

// Streams that are well formed and correctly sealed but describe functions
// whose instructions would reach outside their own data are refused before
// they can run. Each case compiles a script, edits its function prototype,
// saves it, and expects the load to fail with the given reason; the same
// script unedited loads.
TEST_F(SerializeTest, InstructionsThatReachOutsideTheirFunctionAreRefused) {
    using Edit = std::function<bool(SQFunctionProto *)>;
    // Finds the first instruction with the opcode and edits it.
    auto onOp = [](int op, std::function<void(SQInstruction &, SQFunctionProto *)> edit) {
        // Captures by value, since the returned function is stored in the case table and called
        // long after onOp has returned.
        return [=](SQFunctionProto *f) {
            for (auto &i : f->_instructions)
                if (i.op == op) {
                    edit(i, f);
                    return true;
                }
            // False means the script did not compile to the expected instruction. The loop at the
            // end asserts on this, so a change in the compiler's output cannot quietly turn a case
            // into one that edits nothing.
            return false;
        };
    };
    // Applies an edit to the first function declared inside the script instead of the script's
    // main function. It reports false when there is none.
    auto nested = [](Edit e) {
        return [=](SQFunctionProto *f) { return !f->_functions.empty() && e(_funcproto(f->_functions[0])); };
    };
    struct Case {
        const char *what;
        const char *script;
        Edit edit;
        const char *message;
    };
    const char *loop = "local s = 0; foreach (i, v in [4, 5]) s += v; print(s);";
    // Most edits use the smallest value that is out of range, which pins down the exact limit:
    // with 3 literals the valid indexes are 0 to 2, and the edit stores 3. Jump offsets count from
    // the instruction after the jump, so for a jump at index k an offset of -size - 1 leads to k -
    // size, which lies before the first instruction for any k.
    const Case cases[] = {
        {"literal index", "print(\"x\");", onOp(OP_LOAD, [](SQInstruction &i, SQFunctionProto *f) { i.b = (int32_t)f->_literals.size(); }),
         "literal index out of range"},
        {"register", "local a = 1; local b = a; print(b);",
         onOp(OP_MOVE, [](SQInstruction &i, SQFunctionProto *f) { i.b = (int32_t)f->_stacksize; }), "register out of range"},
        {"register a", "local a = 1; local b = a; print(b);",
         onOp(OP_MOVE, [](SQInstruction &i, SQFunctionProto *f) { i.a = (uint16_t)f->_stacksize; }), "register out of range"},
        {"call arguments", "print(1, 2);",
         onOp(OP_CALL, [](SQInstruction &i, SQFunctionProto *f) { i.c = (int32_t)f->_stacksize; }), "register out of range"},
        {"call without this", "print(1);", onOp(OP_CALL, [](SQInstruction &i, SQFunctionProto *) { i.c = 0; }),
         "call without arguments"},
        {"jump forward", "local i = 0; while (i < 3) i++;",
         onOp(OP_JMP, [](SQInstruction &i, SQFunctionProto *f) { i.b = (int32_t)f->_instructions.size(); }),
         "jump target outside"},
        {"jump backward", "local i = 0; while (i < 3) i++;",
         onOp(OP_JMP, [](SQInstruction &i, SQFunctionProto *f) { i.b = -(int32_t)f->_instructions.size() - 1; }),
         "jump target outside"},
        {"nested function", "local f = function() {};",
         onOp(OP_CLOSURE, [](SQInstruction &i, SQFunctionProto *f) { i.b = (int32_t)f->_functions.size(); }),
         "nested function index out of range"},
        {"default parameters", "local f = function(a, b = 1) {};",
         onOp(OP_CLOSURE, [](SQInstruction &i, SQFunctionProto *f) { i.c = (int32_t)f->_stacksize; }),
         "default parameters out of range"},
        {"free variable index", "local n = 1; local f = function() { return n; }; print(f());",
         nested(onOp(OP_GETOUTER, [](SQInstruction &i, SQFunctionProto *f) { i.b = (int32_t)f->_outervalues.size(); })),
         "free variable index out of range"},
        {"free variable source", "local n = 1; local f = function() { return n; }; print(f());",
         nested([](SQFunctionProto *f) {
             if (f->_outervalues.empty()) return false;
             // `src` says where the enclosing function keeps the captured variable. 60000 still
             // fits the field but is far beyond what this small script uses, so the check has to
             // compare it with the enclosing function's data.
             f->_outervalues[0].src = 60000;
             return true;
         }),
         "invalid free variable"},
        {"unknown opcode", "print(1);", onOp(OP_LOADINT, [](SQInstruction &i, SQFunctionProto *) { i.op = OP_LAST; }),
         "unknown opcode"},
        {"comparison kind", "local a = 1; print(a < 2);",
         onOp(OP_CMP, [](SQInstruction &i, SQFunctionProto *) { i.x = CMP_3W + 1; }), "unknown comparison"},
        {"size hint", "local t = {a = 1};", onOp(OP_NEWTABLE, [](SQInstruction &i, SQFunctionProto *) { i.b = -1; }),
         "size hint"},
        {"huge size hint", "local t = [1];", onOp(OP_NEWARRAY, [](SQInstruction &i, SQFunctionProto *) { i.b = 1 << 30; }),
         "size hint"},
        {"falls off the end", "print(1);",
         [](SQFunctionProto *f) {
             // The function normally ends by returning. OP_LINE does not leave the function, so
             // control would go on to an instruction that does not exist.
             f->_instructions.back().op = OP_LINE;
             return true;
         },
         "runs past the last instruction"},
        {"append to a non-array", "local a = [1, 2];",
         onOp(OP_APPENDARRAY, [](SQInstruction &i, SQFunctionProto *) { i.a = 0; }), "not known to be an array"},
        {"append after the array was replaced", "local a = [1, 2];",
         [](SQFunctionProto *f) {
             // load an integer over the array between its creation and the second append
             for (size_t k = 0; k + 1 < f->_instructions.size(); k++) {
                 if (f->_instructions[k].op == OP_APPENDARRAY) {
                     // After the first append the compiler loads the second element, 2, into a
                     // register of its own. Pointing that load at the array's register means the
                     // second append would find the integer 2 there. Any other instruction at this
                     // place makes the edit report false.
                     SQInstruction &next = f->_instructions[k + 1];
                     if (next.op != OP_LOADINT) return false;
                     next.a = f->_instructions[k].a;
                     return true;
                 }
             }
             return false;
         },
         "not known to be an array"},
        {"append to a register a closure can write",
         "local x = null; local f = function() { x = 1; }; local y = [1, 2];",
         [](SQFunctionProto *f) {
             // build the array in the captured register: calls made while filling it could replace it
             if (f->_functions.empty() || _funcproto(f->_functions[0])->_outervalues.empty()) return false;
             // The free variable's `src` is the register of `x` in the enclosing function, the one
             // register here that the inner function can write to.
             uint16_t captured = (uint16_t)_funcproto(f->_functions[0])->_outervalues[0].src;
             int edited = 0;
             for (auto &i : f->_instructions)
                 if (i.op == OP_NEWARRAY || i.op == OP_APPENDARRAY) {
                     // Creation and appends are moved together, so they still agree on one
                     // register. Only the fact that a closure has captured it is left as a reason
                     // to refuse.
                     i.a = captured;
                     edited++;
                 }
             // At least the creation and one append must have moved; for [1, 2] that is one
             // creation and two appends, so 3.
             return edited > 1;
         },
         "not known to be an array"},
        {"append to a captured register after a yield",
         "function gen() { local x = null; local f = function() { x = 1; }; yield 0; local y = [1, f()]; }",
         nested([](SQFunctionProto *g) {
             // the generator's free variables stay open while it is suspended, so
             // the closure can still replace the array between creation and append
             if (g->_functions.empty() || _funcproto(g->_functions[0])->_outervalues.empty()) return false;
             // Here `g` is the generator, picked out by nested(), and its own first function is
             // the closure that captures x. The script calls that closure as the second array
             // element, between the two appends.
             uint16_t captured = (uint16_t)_funcproto(g->_functions[0])->_outervalues[0].src;
             int edited = 0;
             for (auto &i : g->_instructions)
                 if (i.op == OP_NEWARRAY || i.op == OP_APPENDARRAY) {
                     i.a = captured;
                     edited++;
                 }
             return edited > 1;
         }),
         "not known to be an array"},
        {"immediate comparison kind", "local a = 1; if (a < 2) print(a);",
         onOp(OP_JCMPI, [](SQInstruction &i, SQFunctionProto *) { i.x = CMP_3W; }), "unknown comparison"},
        {"immediate comparison jump", "local a = 1; if (a < 2) print(a);",
         onOp(OP_JCMPI, [](SQInstruction &i, SQFunctionProto *f) { i.c = (int32_t)f->_instructions.size(); }),
         "jump target outside"},
        {"immediate arithmetic operation", "local a = 1; print(a + 2);",
         onOp(OP_ARITHI, [](SQInstruction &i, SQFunctionProto *) { i.x = '^'; }), "unknown arithmetic operation"},
        {"forged foreach position", loop,
         [](SQFunctionProto *f) {
             for (size_t k = 0; k + 1 < f->_instructions.size(); k++) {
                 SQInstruction &i = f->_instructions[k];
                 if (i.op == OP_LOADNULLS && f->_instructions[k + 2].op == OP_FOREACH) {
                     // OP_FOREACH expects its position to start as null and then updates it
                     // itself. Loading -5 in place of the null would start the loop at a position
                     // the instruction did not produce.
                     i.op = OP_LOADINT;
                     i.b = -5;
                     return true;
                 }
             }
             return false;
         },
         "foreach position"},
        {"foreach container replaced in the loop", loop,
         [](SQFunctionProto *f) {
             // the loop body overwrites the container, so the next step's position is stale
             for (size_t k = 0; k < f->_instructions.size(); k++) {
                 if (f->_instructions[k].op != OP_FOREACH) continue;
                 for (size_t j = k + 1; j < f->_instructions.size(); j++) {
                     if (f->_instructions[j].op == OP_ADD) {
                         // The addition is `s += v` in the loop body. Sending its result to the
                         // register the foreach reads its container from puts an integer there
                         // before the next step.
                         f->_instructions[j].a = f->_instructions[k].a;
                         return true;
                     }
                 }
             }
             return false;
         },
         "foreach position"},
        {"too many trap pops", "try { print(1); } catch (e) {}",
         onOp(OP_POPTRAP, [](SQInstruction &i, SQFunctionProto *) { i.b = 2; }), "more exception traps"},
        {"jump into a try block", "local i = 0; try { i = 1; } catch (e) { i = 2; } print(i);",
         [](SQFunctionProto *f) {
             // the jump over the handler goes back into the protected block instead
             int64_t trap = -1;
             for (size_t k = 0; k < f->_instructions.size(); k++) {
                 SQInstruction &i = f->_instructions[k];
                 // Remembers where the latest try block starts. The jump wanted below is the one
                 // directly after a POPTRAP, which takes a finished try block past its catch
                 // handler.
                 if (i.op == OP_PUSHTRAP) trap = (int64_t)k;
                 if (i.op == OP_JMP && trap >= 0 && k > 0 && f->_instructions[k - 1].op == OP_POPTRAP) {
                     // The target is the first instruction after the PUSHTRAP. With the trap at 2
                     // and the jump at 6 the offset is 3 - 7 = -4, and 7 - 4 = 3. That instruction
                     // can then be reached with one trap set, from above, or with none, from the
                     // jump, and the load must refuse such a mismatch.
                     i.b = (int32_t)(trap + 1 - ((int64_t)k + 1));
                     return true;
                 }
             }
             return false;
         },
         "different exception traps"},
        {"trap handler outside", "try { print(1); } catch (e) {}",
         onOp(OP_PUSHTRAP, [](SQInstruction &i, SQFunctionProto *f) { i.b = (int32_t)f->_instructions.size(); }),
         "jump target outside"},
        {"stack size", "print(1);",
         [](SQFunctionProto *f) {
             f->_stacksize = 0;
             return true;
         },
         "invalid stack size"},
        {"local variable slot", "local a = 1; print(a);",
         [](SQFunctionProto *f) {
             if (f->_localvarinfos.empty()) return false;
             // Registers run from 0 to _stacksize - 1, so this is the first slot past the frame.
             f->_localvarinfos[0].pos = (SQUnsignedInteger)f->_stacksize;
             return true;
         },
         "invalid local variable"},
        {"default count", "local f = function(a, b = 1) {};",
         nested([](SQFunctionProto *f) {
             // _nparameters counts `this` as well, so f(a, b = 1) has 3 while at most 2 of them
             // can have defaults. Setting the two counts equal is therefore already one too many.
             f->_ndefaultparams = f->_nparameters;
             return true;
         }),
         "more default parameters than parameters"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The unedited script must load first, which shows that the later refusal comes from the
        // edit and not from the script.
        const Bytes plain = Save(c.script);
        ASSERT_TRUE(Load(plain)) << LastError();
        sq_pop(v, 1);

        // The script is compiled again because the edit changes the prototype in place. WriteTop
        // then saves the edited function with a matching checksum, so the load gets past that
        // check and has to judge the instructions themselves.
        CompileTop(c.script);
        ASSERT_TRUE(c.edit(ProtoAt(v, -1))) << "the script lacks the instruction to edit";
        Bytes edited = WriteTop();
        sq_pop(v, 1);
        ASSERT_FALSE(edited.empty());
        EXPECT_FALSE(Load(edited));
        EXPECT_NE(LastError().find(c.message), std::string::npos) << LastError();
    }
}

// ---------------------------------------------------------------- real scripts
namespace {

// Lists the .nut files directly inside the directory, without going into subdirectories. The
// constructor of directory_iterator throws if the directory cannot be opened.
std::vector<std::filesystem::path> ScriptsIn(const char *dir) {
    std::vector<std::filesystem::path> out;
    for (auto &e : std::filesystem::directory_iterator(std::filesystem::path(GRELT_SOURCE_DIR) / dir))
        if (e.path().extension() == ".nut") out.push_back(e.path());
    // Directory order is unspecified; sorting makes the scripts run, and fail, in the same order
    // on each machine.
    std::sort(out.begin(), out.end());
    return out;
}

// Binary mode keeps line endings and other bytes exactly as stored. A file that cannot be opened
// yields an empty string, not an error.
std::string ReadFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

class SerializeScriptsTest : public SerializeTest {
protected:
    // The register functions add their entries to the table on top of the stack, so the root table
    // has to be pushed first and popped afterwards. Both the compiling and the loading VM need
    // this, since a stream holds the script's functions but not the native library it calls.
    void FreshVmWithStdlib() {
        sq_close(v);
        SetUp();
        sq_pushroottable(v);
        sqstd_register_mathlib(v);
        sqstd_register_stringlib(v);
        sqstd_register_bloblib(v);
        sq_pop(v, 1);
    }
};

// The conformance scripts run the same from their saved streams as from
// source, errors included: the verifier accepts everything the compiler makes.
TEST_F(SerializeScriptsTest, ConformanceScriptsRunTheSameFromStreams) {
    auto scripts = ScriptsIn("tests/kits/squirrel/conformance");
    // Without this check a moved or empty directory would let the test pass without comparing
    // anything.
    ASSERT_FALSE(scripts.empty());
    for (const auto &path : scripts) {
        SCOPED_TRACE(path.filename().string());
        std::string src = ReadFile(path);
        std::string name = path.filename().string();
        FreshVmWithStdlib();
        // Scripts that do not compile are skipped, as they have no closure to save.
        if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), name.c_str(), SQFalse))) continue;
        // WriteTop leaves the closure on the stack, and the call below runs that same closure.
        Bytes saved = WriteTop();
        sq_pushroottable(v);
        Out().clear();
        // Output printed before an error is kept in front of the message, so the two runs must
        // match up to the point of failure as well as in the error itself.
        std::string fromSource = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)) ? Out() : Out() + "ERROR: " + LastError();
        // This requires each conformance script that compiles to print something or fail with an
        // error; a silent one would stop the test here.
        ASSERT_FALSE(fromSource.empty());

        // getconsttable() sees what the compiler declared; the loading VM
        // compiles the script too (without running it) to have the same table
        FreshVmWithStdlib();
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), name.c_str(), SQFalse)));
        // Drops the closure just compiled, so that the one called below is the one loaded from the
        // stream.
        sq_pop(v, 1);
        ASSERT_TRUE(Load(saved)) << LastError();
        sq_pushroottable(v);
        Out().clear();
        std::string fromStream = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)) ? Out() : Out() + "ERROR: " + LastError();
        EXPECT_EQ(fromStream, fromSource);
    }
}

// Every script of the compiler fuzz corpus that compiles also verifies.
TEST_F(SerializeScriptsTest, FuzzCorpusScriptsVerify) {
    auto scripts = ScriptsIn("tests/kits/squirrel/fuzz/corpus");
    ASSERT_FALSE(scripts.empty());
    for (const auto &path : scripts) {
        SCOPED_TRACE(path.filename().string());
        std::string src = ReadFile(path);
        // All the scripts share one VM because none of them is run. Each pass pops what it pushed,
        // so the stack does not grow with the size of the corpus.
        if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), "corpus", SQFalse))) continue;
        Bytes saved = WriteTop();
        sq_pop(v, 1);
        ASSERT_TRUE(Load(saved)) << LastError();
        sq_pop(v, 1);
    }
}
