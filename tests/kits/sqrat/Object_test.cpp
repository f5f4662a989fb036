/*
 * Covers Sqrat::Object and its Table and Array forms as C++ holders of script values. Scripts
 * create values that C++ fetches with GetSlot, converts with Cast and walks with Next, or C++
 * fills a container that is bound to the root table and read back by a script. Further tests show
 * that a holder keeps its value alive through garbage collection and that copies let go of it
 * separately. Reading a missing slot or element gives a null result, while bad casts and refused
 * writes throw Sqrat::Exception.
 */
#include "SqratFixture.h"

#include <vector>

namespace sqrat_test {
namespace {

class ObjectTest : public SqratTest {};

TEST_F(ObjectTest, NullTestAndType) {
    // A default object belongs to no machine and counts as null.
    Sqrat::Object none;
    EXPECT_TRUE(none.IsNull());
    ASSERT_TRUE(Exec("data <- { n = 1, f = 2.5, s = \"x\", b = true, a = [1], t = {}, v = Vec3() }").ok);
    Sqrat::Object data = Sqrat::RootTable(vm).GetSlot("data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_EQ(data.GetType(), OT_TABLE);
    struct Case {
        const char* key;
        SQObjectType type;
    };
    const Case cases[] = {{"n", OT_INTEGER}, {"f", OT_FLOAT}, {"s", OT_STRING}, {"b", OT_BOOL},
                          {"a", OT_ARRAY},   {"t", OT_TABLE}, {"v", OT_INSTANCE}};
    for (const auto& c : cases) EXPECT_EQ(data.GetSlot(c.key).GetType(), c.type) << c.key;
    EXPECT_TRUE(data.GetSlot("missing").IsNull());
}

TEST_F(ObjectTest, CastConvertsByTheParameterRules) {
    ASSERT_TRUE(Exec("data <- { n = 7, f = 2.5, b = true, s = \"x\", v = Vec3(1, 2, 3) }").ok);
    Sqrat::Object data = Sqrat::RootTable(vm).GetSlot("data");
    EXPECT_EQ(data.GetSlot("n").Cast<int>(), 7);
    EXPECT_FLOAT_EQ(data.GetSlot("n").Cast<float>(), 7.0f);
    // The fraction is cut off, 2.5 becoming 2, and a bool converts to 1 or 0, just as for function
    // parameters.
    EXPECT_EQ(data.GetSlot("f").Cast<int>(), 2);
    EXPECT_FLOAT_EQ(data.GetSlot("b").Cast<float>(), 1.0f);
    EXPECT_EQ(data.GetSlot("n").Cast<std::string>(), "7");
    EXPECT_EQ(data.GetSlot("s").Cast<std::string>(), "x");
    // An instance casts to a copy of its object, or to the object itself.
    Vec3 copy = data.GetSlot("v").Cast<Vec3>();
    EXPECT_FLOAT_EQ(copy.z, 3.0f);
    // This points into the object owned by the script instance, so it is valid only as long as
    // that instance lives; here the data table keeps it alive.
    Vec3* inPlace = data.GetSlot("v").Cast<Vec3*>();
    ASSERT_NE(inPlace, nullptr);
    inPlace->x = 10;
    EXPECT_FLOAT_EQ(Eval<float>("return data.v.x"), 10.0f);
    // Text is not parsed as a number, and a number does not turn into an instance; both casts
    // throw.
    EXPECT_THROW(data.GetSlot("s").Cast<int>(), Sqrat::Exception);
    EXPECT_THROW(data.GetSlot("n").Cast<Vec3>(), Sqrat::Exception);
}

TEST_F(ObjectTest, InstanceSlotsIncludeBoundProperties) {
    ASSERT_TRUE(Exec("shape <- Shape(\"s\", 4)").ok);
    Sqrat::Object shape = Sqrat::RootTable(vm).GetSlot("shape");
    // On an instance, GetSlot also reaches bound properties and returns their current value,
    // whereas a method such as describe comes back as a closure.
    EXPECT_EQ(shape.GetSlot("sides").Cast<int>(), 4);
    EXPECT_EQ(shape.GetSlot("name").Cast<std::string>(), "s");
    EXPECT_EQ(shape.GetSlot("describe").GetType(), OT_NATIVECLOSURE);
    // The write passes through the bound property into the native object, as the next check shows.
    // An unknown name throws, since an instance takes no new slots.
    shape.SetValue("sides", 6);
    EXPECT_EQ(shape.Cast<Shape*>()->sides, 6);
    EXPECT_THROW(shape.SetValue("nothing", 1), Sqrat::Exception);
}

TEST_F(ObjectTest, SetValueStoresNativeValuesAndInstances) {
    Sqrat::Table t(vm);
    Shape shape("native", 3);
    // SetValue returns the table, which allows the calls to be chained.
    t.SetValue("count", 3).SetValue("ratio", 0.5f).SetValue("name", "n").SetValue("flag", true);
    t.SetValue("shape", shape);          // a copy
    // The table does not own this shape, so the local must exist for as long as scripts use
    // "live".
    t.SetInstance("live", &shape);       // a reference
    Sqrat::RootTable(vm).Bind("cfg", t);
    EXPECT_EQ(Eval<std::string>("return cfg.name + cfg.count + cfg.flag"), "n3true");
    EXPECT_FLOAT_EQ(Eval<float>("return cfg.ratio"), 0.5f);
    // Only the write through live reaches the C++ shape, which becomes 5; the copy keeps its own
    // 9.
    Exec("cfg.shape.sides = 9; cfg.live.sides = 5");
    EXPECT_EQ(shape.sides, 5);
    EXPECT_EQ(Eval<int>("return cfg.shape.sides"), 9);
}

TEST_F(ObjectTest, IterationVisitsTableSlotsAndArrayElements) {
    ASSERT_TRUE(Exec("order <- { a = 1, b = 2, c = 3 }; list <- [10, 20, 30]").ok);
    Sqrat::RootTable root(vm);
    Sqrat::Object order = root.GetSlot("order");
    Sqrat::Object::iterator it;
    int sum = 0;
    std::vector<std::string> keys;
    // A fresh iterator starts before the first slot, and Next moves it on until it returns false.
    // Squirrel tables have no fixed order, so the checks use the sum and the number of keys, not
    // their sequence.
    while (order.Next(it)) {
        keys.push_back(it.getName());
        sum += it.getValue().Cast<int>();
    }
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(keys.size(), 3u);

    Sqrat::Object list = root.GetSlot("list");
    Sqrat::Object::iterator li;
    std::vector<int> indices, values;
    while (list.Next(li)) {
        // For arrays the key is the index, starting at 0, and elements come in order.
        indices.push_back(li.getKey().Cast<int>());
        values.push_back(li.getValue().Cast<int>());
    }
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(values, (std::vector<int>{10, 20, 30}));
}

TEST_F(ObjectTest, HeldReferenceSurvivesGarbageCollection) {
    // A table in a reference cycle, then unreachable from the script.
    ASSERT_TRUE(Exec("local t = { v = 42 }; t.self <- t; held <- t").ok);
    Sqrat::Object held = Sqrat::RootTable(vm).GetSlot("held");
    // Now held is the only thing outside the cycle that refers to the table; without it the
    // collector would free the table.
    ASSERT_TRUE(Exec("delete held").ok);
    sq_collectgarbage(vm);
    sq_collectgarbage(vm);
    EXPECT_EQ(held.GetSlot("v").Cast<int>(), 42);
    EXPECT_EQ(held.GetSlot("self").GetSlot("v").Cast<int>(), 42);
}

TEST_F(ObjectTest, CopiesShareTheValueAndReleaseIndependently) {
    ASSERT_TRUE(Exec("box <- { v = 1 }").ok);
    Sqrat::Object a = Sqrat::RootTable(vm).GetSlot("box");
    Sqrat::Object b = a;
    // Gives up only a's hold on the table. After the script's own slot is deleted, b alone keeps
    // the value alive.
    a.Release();
    EXPECT_TRUE(a.IsNull());
    Exec("delete box");
    sq_collectgarbage(vm);
    EXPECT_EQ(b.GetSlot("v").Cast<int>(), 1);
    Sqrat::Object moved = std::move(b);
    // Moving hands the hold over and leaves the source null, so the value is not released twice.
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(moved.GetSlot("v").Cast<int>(), 1);
}

TEST_F(ObjectTest, ArrayElementsAndSize) {
    Sqrat::Array arr(vm);
    arr.Append(1).Append("two").Append(Vec3(0, 0, 3));
    EXPECT_EQ(arr.GetSize(), 3);
    EXPECT_EQ(*arr.GetElement<int>(0), 1);
    EXPECT_EQ(*arr.GetElement<std::string>(1), "two");
    EXPECT_FLOAT_EQ(arr.GetElement<Vec3>(2)->z, 3.0f);
    // A position past the end, a negative one and an element of the wrong type all yield null
    // rather than an exception.
    EXPECT_EQ(arr.GetElement<int>(3), nullptr);
    EXPECT_EQ(arr.GetElement<int>(-1), nullptr);
    EXPECT_EQ(arr.GetElement<int>(1), nullptr);  // "two" is no integer
    arr.SetValue(0, 5);
    // SetValue replaces an existing element and does not grow the array, so index 7 of 3 elements
    // throws.
    EXPECT_THROW(arr.SetValue(7, 1), Sqrat::Exception);
    Sqrat::RootTable(vm).Bind("arr", arr);
    // Element 0 was replaced by 5 and the length is still 3, which makes 8.
    EXPECT_EQ(Eval<int>("return arr[0] + arr.len()"), 8);
}

}  // namespace
}  // namespace sqrat_test
