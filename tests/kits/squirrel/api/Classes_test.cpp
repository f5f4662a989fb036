/*
 * Checks how a native C++ object is exposed to scripts as a Squirrel class through the C API. The
 * fixture binds a Counter class in the root table before each test: its constructor attaches a
 * heap-allocated Counter to the instance, inc finds it again through a type tag, and a release
 * hook deletes it and raises g_released. Tests read that shared count to see when destruction
 * happened. The last two tests build classes of their own instead.
 */
#include "ApiFixture.h"

namespace {

struct Counter {
    int value = 0;
};
int g_released = 0;
// Only the addresses serve as type tags, so the values are never read; two variables give two
// distinct tags.
int g_tag_a = 0, g_tag_b = 0;

SQInteger CounterRelease(SQUserPointer p, SQInteger) {
    delete static_cast<Counter *>(p);
    g_released++;
    return 1;
}

SQInteger CounterCtor(HSQUIRRELVM v) {
    Counter *c = new Counter();
    // Slot 1 holds the new instance, so a top above 1 means the script passed an argument; without
    // one the count starts at 0.
    if (sq_gettop(v) > 1) {
        SQInteger start = 0;
        sq_getinteger(v, 2, &start);
        c->value = (int)start;
    }
    sq_setinstanceup(v, 1, c);
    // The hook is set per instance here, so an instance created without running this constructor
    // has no hook and never adds to g_released.
    sq_setreleasehook(v, 1, CounterRelease);
    return 0;
}

SQInteger CounterInc(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, &g_tag_a))) return SQ_ERROR;
    Counter *c = static_cast<Counter *>(p);
    c->value++;
    sq_pushinteger(v, c->value);
    return 1;
}

// Expects the class on top of the stack. Name and closure go above it, which puts the class at -3,
// and sq_newslot pops both, so calls can follow one another.
void AddMethod(HSQUIRRELVM v, const char *name, SQFUNCTION f) {
    sq_pushstring(v, name, -1);
    sq_newclosure(v, f, 0);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, -3, SQFalse);
}

}  // namespace

class SquirrelClassTest : public SquirrelTest {
protected:
    void SetUp() override {
        SquirrelTest::SetUp();
        g_released = 0;
        sq_pushroottable(v);
        sq_pushstring(v, "Counter", -1);
        sq_newclass(v, SQFalse);
        sq_settypetag(v, -1, &g_tag_a);
        AddMethod(v, "constructor", CounterCtor);
        AddMethod(v, "inc", CounterInc);
        sq_pushstring(v, "label", -1);
        sq_pushstring(v, "counter", -1);
        sq_newslot(v, -3, SQFalse);
        // With the label slot stored, the stack is root, "Counter", class, so this second call
        // binds the class in the root table.
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    }
};

TEST_F(SquirrelClassTest, NativeClassUsedFromScript) {
    EXPECT_EQ("11 12 counter\n", Eval("local c = Counter(10); local a = c.inc(); print(a + \" \" + c.inc() + \" \" + c.label + \"\\n\");"));
    EXPECT_EQ(1, g_released);
}

TEST_F(SquirrelClassTest, ScriptSubclassKeepsTypeTagAndBase) {
    // base.constructor(0) attaches the Counter that inc needs. The first inc gives 1, then twice
    // raises the count to 3 and 3 - 1 prints 2.
    EXPECT_EQ("1 2 true\n", Eval(R"(
        class Sub extends Counter {
            constructor() { base.constructor(0); }
            function twice() { inc(); return inc(); }
        }
        local s = Sub();
        print(s.inc() - 0 + " " + (s.twice() - 1) + " " + (s instanceof Counter) + "\n");
    )"));
    EXPECT_EQ(1, g_released);
}

TEST_F(SquirrelClassTest, WrongTypeTagIsRejected) {
    ASSERT_TRUE(Run("::c <- Counter(1);"));
    sq_pushroottable(v);
    sq_pushstring(v, "c", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    SQUserPointer p = nullptr;
    EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &p, &g_tag_a)));
    EXPECT_EQ(1, static_cast<Counter *>(p)->value);
    EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &p, &g_tag_b)));
    SQUserPointer tag = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_gettypetag(v, -1, &tag)));
    EXPECT_EQ(&g_tag_a, tag);
}

TEST_F(SquirrelClassTest, CreateInstanceFromCAndCallConstructor) {
    sq_pushroottable(v);
    sq_pushstring(v, "Counter", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    // calling the class runs the constructor
    sq_pushroottable(v);
    sq_pushinteger(v, 5);
    // The two arguments are the root table as this and the 5; the call pops them and leaves root,
    // class, instance.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse)));
    EXPECT_EQ(OT_INSTANCE, sq_gettype(v, -1));
    sq_pushstring(v, "inc", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_push(v, -2);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    SQInteger r = 0;
    sq_getinteger(v, -1, &r);
    EXPECT_EQ(6, r);
    // Drops the result, closure and instance, which releases the Counter and leaves the class on
    // top for sq_createinstance.
    sq_pop(v, 3);
    // sq_createinstance skips the constructor
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
    // Starts non-null so that the nullptr check below proves the call wrote to p.
    SQUserPointer p = &r;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &p, nullptr)));
    EXPECT_EQ(nullptr, p);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getclass(v, -1)));
    EXPECT_EQ(OT_CLASS, sq_gettype(v, -1));
    sq_settop(v, 0);
    EXPECT_EQ(1, g_released);
}

TEST_F(SquirrelClassTest, MemberHandlesAndUserDataSize) {
    sq_newclass(v, SQFalse);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setclassudsize(v, -1, 64)));
    sq_pushstring(v, "x", -1);
    sq_pushinteger(v, 7);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "x", -1);
    HSQMEMBERHANDLE h;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getmemberhandle(v, -2, &h)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
    SQUserPointer up = nullptr;
    sq_getinstanceup(v, -1, &up, nullptr);
    ASSERT_NE(nullptr, up);
    memset(up, 0xAB, 64);  // the whole block is usable
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getbyhandle(v, -1, &h)));
    SQInteger x = 0;
    sq_getinteger(v, -1, &x);
    EXPECT_EQ(7, x);
    sq_pop(v, 1);
    sq_pushinteger(v, 9);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_setbyhandle(v, -2, &h)));
    // Reads by name what was set by handle, to show both reach the same field. The value stays on
    // the stack, so the class is at -3 below.
    sq_pushstring(v, "x", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_getinteger(v, -1, &x);
    EXPECT_EQ(9, x);
    // the class is locked once instantiated: no new fields, size fixed
    EXPECT_TRUE(SQ_FAILED(sq_setclassudsize(v, -3, 8)));
}

TEST_F(SquirrelClassTest, AttributesAndNewMember) {
    EXPECT_EQ("red 1 sz\n", Eval(R"(
        class Widget </ color = "red" /> {
            </ order = 1 /> size = 3;
        }
        local a = Widget.getattributes(null);
        local m = Widget.getattributes("size");
        class Tracked { static log = []; function _newmember(k, v, attr, isstatic) { log.append(k); rawnewmember(k, v, attr, isstatic); } }
        class T2 extends Tracked { sz = 1; }
        print(a.color + " " + m.order + " " + Tracked.log[0] + "\n");
    )"));
}
