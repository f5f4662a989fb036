/*
 * Drives coroutines and generators through the C API and from script, checking the values that
 * cross each suspend, yield and resume. The C-driven tests take each result off the stack before
 * resuming again, while the script-driven one compares printed output and error text.
 */
#include "ApiFixture.h"

TEST_F(SquirrelTest, CoroutineDrivenFromC) {
    ASSERT_TRUE(Run("function worker(n) { local total = 0; for (local i = 0; i < n; i++) total += suspend(i); return total; }"));
    HSQUIRRELVM t = sq_newthread(v, 256);
    EXPECT_EQ(OT_THREAD, sq_gettype(v, -1));
    sq_pushroottable(t);
    sq_pushstring(t, "worker", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(t, -2)));
    sq_pushroottable(t);
    sq_pushinteger(t, 3);
    // The count of 2 covers the root table as `this` plus n = 3.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t, 2, SQTrue, SQFalse)));
    EXPECT_EQ(SQ_VMSTATE_SUSPENDED, sq_getvmstate(t));
    SQInteger yielded = -1;
    sq_getinteger(t, -1, &yielded);
    EXPECT_EQ(0, yielded);
    sq_pop(t, 1);
    // Each pushed value becomes the result of the pending suspend, so total reaches 100 + 200 +
    // 300 = 600. Wakeups 1 and 2 hand back the next i; the third ends the loop and returns total.
    for (int i = 1; i <= 3; i++) {
        sq_pushinteger(t, i * 100);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(t, SQTrue, SQTrue, SQFalse, SQFalse)));
        SQInteger r = -1;
        sq_getinteger(t, -1, &r);
        sq_pop(t, 1);
        if (i < 3) {
            EXPECT_EQ(SQ_VMSTATE_SUSPENDED, sq_getvmstate(t));
            EXPECT_EQ(i, r);
        } else {
            EXPECT_EQ(SQ_VMSTATE_IDLE, sq_getvmstate(t));
            EXPECT_EQ(600, r);
        }
    }
    // waking an idle thread fails cleanly
    EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(t, SQFalse, SQFalse, SQFalse, SQFalse)));
    sq_pop(v, 1);
}

TEST_F(SquirrelTest, GeneratorResumedFromC) {
    ASSERT_TRUE(Run("function gen() { yield \"a\"; yield \"b\"; }"));
    sq_pushroottable(v);
    sq_pushstring(v, "gen", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
    EXPECT_EQ(OT_GENERATOR, sq_gettype(v, -1));
    std::string got;
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(SQ_SUCCEEDED(sq_resume(v, SQTrue, SQFalse)));
        const SQChar *s = nullptr;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
        got += s;
        // Puts the generator back on top, where the next sq_resume expects it.
        sq_pop(v, 1);
    }
    EXPECT_EQ("ab", got);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_resume(v, SQFalse, SQFalse)));  // runs to the end
    EXPECT_TRUE(SQ_FAILED(sq_resume(v, SQTrue, SQFalse)));
    EXPECT_EQ("resuming dead generator", LastError());
}

TEST_F(SquirrelTest, ThreadErrorsAndWakeupThrow) {
    // The error surfaces at the pending suspend(1), so the coroutine's own catch handles it and
    // its return value becomes the result of wakeupthrow.
    EXPECT_EQ("caught boom idle\n", Eval(R"(
        local co = newthread(function() {
            try { suspend(1); } catch (e) { return "caught " + e; }
        });
        co.call();
        local r = co.wakeupthrow("boom");
        print(r + " " + co.getstatus() + "\n");
    )"));
    EXPECT_EQ("ERROR: bad", Eval("local co = newthread(function() { throw \"bad\"; }); co.call();"));
    EXPECT_EQ("ERROR: cannot wakeup a idle thread", Eval("local co = newthread(function() {}); co.wakeup();"));
}
