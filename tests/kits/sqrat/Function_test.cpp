/*
 * Covers calls from C++ into Squirrel through Sqrat::Function. A function is looked up by name in
 * a table or object, then run with Execute, which reports success, or with Evaluate, which also
 * converts the result and yields null if there is none. The tests check the error record left by a
 * call, how long kept functions and their environment live, and calls that pass from script to
 * native code and back. Most define their script functions with Exec first, since the lookup
 * happens when the Function is built.
 */
#include "SqratFixture.h"

namespace sqrat_test {
namespace {

class FunctionTest : public SqratTest {};

TEST_F(FunctionTest, ExecuteAndEvaluateWithArguments) {
    // The :: prefix makes store write to the root table, where the C++ side reads the sum back.
    ASSERT_TRUE(Exec("last <- null; function store(a, b) { ::last = a + b }\n"
                     "function add(a, b) { return a + b }\n"
                     "function lengthOf(v) { return v.length }")
                    .ok);
    Sqrat::RootTable root(vm);
    EXPECT_TRUE(Sqrat::Function(root, "store").Execute(2, 3));
    EXPECT_EQ(root.GetSlot("last").Cast<int>(), 5);
    EXPECT_EQ(*Sqrat::Function(root, "add").Evaluate<int>(2, 40), 42);
    // The script function is the same as above; the requested type decides how the result is
    // converted.
    EXPECT_EQ(*Sqrat::Function(root, "add").Evaluate<std::string>("a", "b"), "ab");
    EXPECT_FLOAT_EQ(*Sqrat::Function(root, "lengthOf").Evaluate<float>(Vec3(0, 3, 4)), 5.0f);
}

TEST_F(FunctionTest, EvaluateYieldsNothingWhenThereIsNoValue) {
    ASSERT_TRUE(Exec("function nothing() {}\nfunction fails() { throw \"boom\" }\nfunction word() { return \"w\" }").ok);
    Sqrat::RootTable root(vm);
    // Evaluate has three ways to yield null here: no returned value, a thrown error, and a result
    // that does not convert to the requested type.
    EXPECT_EQ(Sqrat::Function(root, "nothing").Evaluate<int>(), nullptr);
    EXPECT_EQ(Sqrat::Function(root, "fails").Evaluate<int>(), nullptr);
    // Must be read before the next call, because the record is replaced by each call that follows.
    EXPECT_NE(Sqrat::Error::Message(vm).find("boom"), std::string::npos);
    EXPECT_EQ(Sqrat::Function(root, "word").Evaluate<Vec3>(), nullptr);
    EXPECT_FALSE(Sqrat::Function(root, "fails").Execute());
}

TEST_F(FunctionTest, ErrorRecordFollowsTheLastCall) {
    ASSERT_TRUE(Exec("function fails() { throw \"boom\" }\nfunction fine() { return 1 }").ok);
    Sqrat::RootTable root(vm);
    EXPECT_FALSE(Sqrat::Function(root, "fails").Execute());
    EXPECT_TRUE(Sqrat::Error::Occurred(vm));
    EXPECT_NE(Sqrat::Error::Message(vm).find("boom"), std::string::npos);
    EXPECT_TRUE(Sqrat::Function(root, "fine").Execute());
    EXPECT_FALSE(Sqrat::Error::Occurred(vm));
    // The script itself succeeds this time. The error recorded is the failed conversion of the
    // integer 1 to a Vec3.
    EXPECT_EQ(Sqrat::Function(root, "fine").Evaluate<Vec3>(), nullptr);
    EXPECT_NE(Sqrat::Error::Message(vm).find("cannot convert the result"), std::string::npos);
}

TEST_F(FunctionTest, MissingFunctionIsNull) {
    Sqrat::Function f(Sqrat::RootTable(vm), "nowhere");
    EXPECT_TRUE(f.IsNull());
    EXPECT_FALSE(f.Execute());
    EXPECT_EQ(f.Evaluate<int>(), nullptr);
    ASSERT_TRUE(Exec("notAFunction <- 3").ok);
    // A slot that exists but holds nothing callable counts as missing.
    EXPECT_TRUE(Sqrat::Function(Sqrat::RootTable(vm), "notAFunction").IsNull());
}

TEST_F(FunctionTest, KeptFunctionSurvivesGarbageCollection) {
    // The captured box contains itself, so only the collector could free it, and it must not do so
    // while the closure is in use.
    ASSERT_TRUE(Exec("function makeCounter() { local box = { n = 0 }; box.me <- box;"
                     " return function() { box.n += 1; return box.n } }\n"
                     "counter <- makeCounter()")
                    .ok);
    Sqrat::Function counter(Sqrat::RootTable(vm), "counter");
    ASSERT_FALSE(counter.IsNull());
    // From here on the C++ object is the only holder of the closure.
    ASSERT_TRUE(Exec("delete counter").ok);
    for (int i = 1; i <= 3; ++i) {
        // Collecting before each call would expose a lost box; the results 1, 2, 3 show that the
        // same one is still counting.
        sq_collectgarbage(vm);
        EXPECT_EQ(*counter.Evaluate<int>(), i);
    }
}

TEST_F(FunctionTest, EnvironmentIsThis) {
    ASSERT_TRUE(Exec("obj <- { k = 5, get = function() { return this.k } }").ok);
    Sqrat::Object obj = Sqrat::RootTable(vm).GetSlot("obj");
    // The object the function was looked up in becomes its this, so this.k finds 5.
    EXPECT_EQ(*Sqrat::Function(obj, "get").Evaluate<int>(), 5);
}

TEST_F(FunctionTest, CallingAClassMakesAnInstanceWhoseMethodsCanBeKept) {
    ASSERT_TRUE(Exec("class Spinner { turns = 0; step = 0; constructor(s) { step = s }\n"
                     "  function onUpdate(dt) { turns += step * dt; return turns } }")
                    .ok);
    Sqrat::RootTable root(vm);
    auto instance = Sqrat::Function(root, "Spinner").Evaluate<Sqrat::Object>(2);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetType(), OT_INSTANCE);
    Sqrat::Function update(*instance, "onUpdate");
    ASSERT_FALSE(update.IsNull());
    // Drops the direct hold on the instance, so it survives the collection only because update
    // keeps it as its environment.
    instance.reset();
    sq_collectgarbage(vm);
    // The turns add up across calls: 2 * 3 = 6, then 6 + 2 * 1 = 8.
    EXPECT_EQ(*update.Evaluate<int>(3), 6);
    EXPECT_EQ(*update.Evaluate<int>(1), 8);
}

TEST_F(FunctionTest, NativeCallsBackIntoScriptsReentrantly) {
    ASSERT_TRUE(Exec("events <- []; function OnEvent(e) { events.append(e) }").ok);
    Sqrat::RootTable root(vm);
    // Runs OnEvent on the same vm while the script that called send is still in progress, so the
    // nested call must leave the outer one's stack intact.
    root.Func("send", [this](const std::string& text) {
        Sqrat::Function(Sqrat::RootTable(vm), "OnEvent").Execute(text);
    });
    EXPECT_EQ(Eval<std::string>("send(\"a\"); send(\"b\"); return events[0] + events[1] + events.len()"), "ab2");
}

TEST_F(FunctionTest, ScriptErrorInsideNativeCallbackDoesNotCrash) {
    Sqrat::RootTable root(vm);
    root.Func("callBack", [this]() {
        // The script error ends in this Evaluate as a null result. The lambda turns it into -1 and
        // the outer script carries on normally.
        auto r = Sqrat::Function(Sqrat::RootTable(vm), "broken").Evaluate<int>();
        return r ? *r : -1;
    });
    ASSERT_TRUE(Exec("function broken() { return null.x }").ok);
    EXPECT_EQ(Eval<int>("return callBack()"), -1);
}

TEST_F(FunctionTest, PassesNativeObjectsAsCopiesOrReferences) {
    ASSERT_TRUE(Exec("function grow(s) { s.sides = s.sides + 1; return s.sides }").ok);
    Sqrat::Function grow(Sqrat::RootTable(vm), "grow");
    Shape shape("s", 2);
    // Both calls return 3: this one raises the sides of a copy from 2, and the pointer below
    // raises the original, which is still at 2.
    EXPECT_EQ(*grow.Evaluate<int>(shape), 3);   // a copy
    EXPECT_EQ(shape.sides, 2);
    EXPECT_EQ(*grow.Evaluate<int>(&shape), 3);  // the object itself
    EXPECT_EQ(shape.sides, 3);
}

}  // namespace
}  // namespace sqrat_test
