/*
 * Binds functions, overloads, values, constants and raw natives into script tables, then checks
 * them from both sides. Most tests register something through Sqrat, run a short script with Eval,
 * Exec or ErrorOf, and compare the result. The last one swaps the default machine out and back to
 * see how default construction behaves.
 */
#include "SqratFixture.h"

namespace sqrat_test {
namespace {

class TableTest : public SqratTest {};

int addThree(int a, int b, int c) { return a + b + c; }

TEST_F(TableTest, TablesHoldFunctionsAndValues) {
    Sqrat::Table api(vm);
    // The lambda below holds a reference to this local, so both script calls to count show up in
    // it.
    int calls = 0;
    api.Func("sum", &addThree)
        .GlobalFunc("count", [&calls]() { return ++calls; })
        .SetValue("version", 3);
    Sqrat::RootTable(vm).Bind("api", api);
    EXPECT_EQ(Eval<int>("return api.sum(1, 2, 3) + api.version"), 9);
    EXPECT_EQ(Eval<int>("api.count(); return api.count()"), 2);
    EXPECT_EQ(calls, 2);
    EXPECT_NE(ErrorOf("api.sum(1, 2)").find("wrong number of parameters"), std::string::npos);
}

TEST_F(TableTest, OverloadsOnTables) {
    Sqrat::RootTable root(vm);
    // The calls differ in argument count: one argument reaches the first lambda, two reach the
    // second, and none matches neither.
    root.Overload("pick", [](const std::string& name) { return "root " + name; })
        .Overload("pick", [](int parent, const std::string& name) { return std::to_string(parent) + " " + name; });
    EXPECT_EQ(Eval<std::string>("return pick(\"a\")"), "root a");
    EXPECT_EQ(Eval<std::string>("return pick(4, \"b\")"), "4 b");
    EXPECT_NE(ErrorOf("pick()").find("wrong number of parameters"), std::string::npos);
}

TEST_F(TableTest, GetFunctionAndGetValue) {
    ASSERT_TRUE(Exec("settings <- { speed = 2.5, f = function(x) { return x * 2 } }").ok);
    Sqrat::Table settings(Sqrat::RootTable(vm).GetSlot("settings"));
    EXPECT_FLOAT_EQ(*settings.GetValue<float>("speed"), 2.5f);
    EXPECT_EQ(settings.GetValue<float>("missing"), nullptr);
    EXPECT_EQ(*settings.GetFunction("f").Evaluate<int>(21), 42);
}

TEST_F(TableTest, ClassBoundWithoutNameStillCrossesTheBoundary) {
    struct Money {
        int amount = 0;
    };
    Sqrat::Class<Money> money(vm, "Money");
    money.Prop("amount", [](const Money& m) { return m.amount; });
    // Returning Money by value needs its class registered with the machine, but not a slot in the
    // root table, as the last check shows. Negative amounts are clamped, so make(-5) gives 0.
    Sqrat::RootTable(vm).Func("make", [](int a) { return Money{a < 0 ? 0 : a}; });
    EXPECT_EQ(Eval<int>("return make(-5).amount"), 0);
    EXPECT_EQ(Eval<int>("return make(8).amount"), 8);
    EXPECT_TRUE(Sqrat::RootTable(vm).GetSlot("Money").IsNull());
}

TEST_F(TableTest, EnumerationsAreSubstitutedAtCompileTime) {
    Sqrat::Script before(vm);
    // This has to be compiled before Kind is registered; afterwards the compiler would replace the
    // name with its value.
    before.CompileString("return Kind.FREE_HUNT");

    Sqrat::ConstTable(vm)
        .Enum("Kind", Sqrat::Enumeration(vm).Const("MAIN", 0).Const("FREE_HUNT", 2).Const("MINING", 3))
        .Const("LIMIT", 10);

    Sqrat::Script after(vm);
    // FREE_HUNT is 2 and LIMIT is 10, so this gives 2 * 100 + 10 = 210.
    after.CompileString("return Kind.FREE_HUNT * 100 + LIMIT");
    Sqrat::Function runAfter(Sqrat::RootTable(vm), after);
    // The compiled script keeps the values even once the constants are gone.
    ASSERT_TRUE(Exec("delete getconsttable().Kind; delete getconsttable().LIMIT").ok);
    EXPECT_EQ(*runAfter.Evaluate<int>(), 210);
    // A script compiled before the registration looks the name up at run time.
    EXPECT_EQ(Sqrat::Function(Sqrat::RootTable(vm), before).Evaluate<int>(), nullptr);
    EXPECT_TRUE(Sqrat::RootTable(vm).GetSlot("Kind").IsNull());
}

// Index 1 holds the script's this, so arguments start at 2. Returning 1 tells Squirrel that the
// value on top of the stack is the result. For rawSum(2, true), true converts to 1.0 and the
// vector is (2, 1, 0), whose x + y is 3.
SQInteger rawSum(HSQUIRRELVM vm) {
    // A raw native function using the conversions directly.
    int a = Sqrat::Var<int>(vm, 2).value;
    float b = Sqrat::Var<float>(vm, 3).value;
    Sqrat::PushVar(vm, Vec3(static_cast<float>(a), b, 0));
    return 1;
}

TEST_F(TableTest, RawFunctionsUseTheConversions) {
    Sqrat::RootTable(vm).SquirrelFunc("rawSum", &rawSum);
    EXPECT_FLOAT_EQ(Eval<float>("local v = rawSum(2, true); return v.x + v.y"), 3.0f);
}

TEST_F(TableTest, DefaultMachine) {
    EXPECT_EQ(Sqrat::DefaultVM::Get(), vm);
    Sqrat::RootTable root;  // the default machine
    root.SetValue("viaDefault", 1);
    EXPECT_EQ(Eval<int>("return viaDefault"), 1);

    // Without a default machine, each constructor called without one must throw.
    Sqrat::DefaultVM::Set(nullptr);
    EXPECT_THROW(Sqrat::RootTable{}, Sqrat::Exception);
    EXPECT_THROW(Sqrat::Table{}, Sqrat::Exception);
    EXPECT_THROW((Sqrat::Class<Vec3>{}), Sqrat::Exception);
    Sqrat::DefaultVM::Set(vm);
}

}  // namespace
}  // namespace sqrat_test
