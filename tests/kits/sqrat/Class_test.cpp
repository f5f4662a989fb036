/*
 * Runs short Squirrel snippets against native classes bound through Sqrat and compares their
 * results, or their error texts, with what the binding must do. Eval converts what a snippet
 * returns, Exec only runs it, and ErrorOf gives the text of the error it raised. The tests go from
 * construction and member access through inheritance and cloning to object lifetime and argument
 * conversion. Many work on the fixture's scene, so script effects can also be checked on the C++
 * side, and some bind further classes into the fixture's vm first.
 */
#include "SqratFixture.h"

namespace sqrat_test {
namespace {

struct NumberCase {
    const char* body;
    float expected;
};

class ClassTest : public SqratTest {};

TEST_F(ClassTest, ConstructorsAreChosenByArgumentCount) {
    // The hasPhysics row turns its bool into 0 or 1 so that it fits the same float comparison as
    // the others.
    const NumberCase cases[] = {
        {"return Vec3().x", 0},
        {"return Vec3(1, 2, 3).z", 3},
        {"return Shape(\"a\").sides", 0},
        {"return Shape(\"a\", 5).sides", 5},
        {"return Params().hasPhysics ? 1 : 0", 0},
        {"return Gun(7).ammo", 7},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Eval<float>(c.body), c.expected) << c.body;
}

// A constructor made by a function of the binding gets what the binding
// holds (here its scene) besides the script's arguments.
TEST_F(ClassTest, AConstructorTheBindingMakesUsesWhatTheBindingHolds) {
    // Packs three numbers into one: 4 * 100 + 9 * 10 + 2 = 492. The last digit is the serial of
    // the second crate and agrees with the scene's count below.
    EXPECT_EQ(Eval<int>("local a = Crate(4); local b = Crate(9); return a.size * 100 + b.size * 10 + b.serial"), 492);
    EXPECT_EQ(scene.cratesMade, 2);
}

TEST_F(ClassTest, ArgumentCountWithoutConstructorIsAnError) {
    for (const char* body :
         {"Vec3(1)", "Vec3(1, 2)", "Shape()", "Shape(\"a\", 1, 2)", "Params(1)", "Gun()", "Crate()"}) {
        // Searches for a part of the message, so text around it may change without breaking the
        // test.
        EXPECT_NE(ErrorOf(body).find("wrong number of parameters"), std::string::npos) << body;
    }
}

TEST_F(ClassTest, ClassWithoutBoundConstructorIgnoresArguments) {
    // With no constructor bound there is no argument count to match, so even a string and a null
    // are accepted and the object starts with its defaults.
    EXPECT_FLOAT_EQ(Eval<float>("return Builder(1, \"x\", null).scale"), 1.0f);
    EXPECT_TRUE(Eval<bool>("return Builder().sound"));
}

TEST_F(ClassTest, VariablesReadAndWrite) {
    EXPECT_FLOAT_EQ(Eval<float>("local v = Vec3(1, 2, 3); v.y = 10; return v.y"), 10.0f);
    EXPECT_EQ(Eval<std::string>("local s = Shape(\"a\"); s.name = \"b\"; return s.name"), "b");
}

TEST_F(ClassTest, PropertiesCopyInAndOut) {
    // Changing the vector read from a property does not change the stored one.
    EXPECT_FLOAT_EQ(Eval<float>("local s = Shape(\"a\"); local p = s.position; p.x = 5; return s.position.x"), 0.0f);
    // Writing copies the given instance in.
    EXPECT_FLOAT_EQ(Eval<float>("local s = Shape(\"a\"); local v = Vec3(1, 2, 3); s.position = v; v.x = 9;"
                                " return s.position.x"),
                    1.0f);
}

TEST_F(ClassTest, ObjectVariablesHoldAnyScriptValue) {
    EXPECT_EQ(Eval<int>("local p = Params(); p.extra = { a = 1 }; return p.extra.a"), 1);
    // The value lives as long as the native object holding it, through
    // collections, and is released with it when the machine closes.
    ASSERT_TRUE(Exec("kept <- Params(); kept.extra = { b = [1, 2, 3] }; kept.extra.self <- kept.extra").ok);
    // The table contains itself, so it is a cycle that a collector would free if the hold from the
    // native object did not count as a reference.
    sq_collectgarbage(vm);
    EXPECT_EQ(Eval<int>("return kept.extra.b.len()"), 3);
    // A variable that was never assigned reads as null.
    EXPECT_EQ(Eval<std::string>("return typeof Params().extra"), "null");
}

TEST_F(ClassTest, GetterAndSetterProperties) {
    // The getter computes sqrt(9 + 16) = 5 from the current coordinates.
    EXPECT_FLOAT_EQ(Eval<float>("return Vec3(3, 4, 0).length"), 5.0f);
    // The setter clamps, so the value goes through the native setter.
    EXPECT_EQ(Eval<int>("local s = Shape(\"a\"); s.sides = -3; return s.sides"), 0);
    EXPECT_EQ(Eval<int>("local s = Shape(\"a\"); s.sides = 6; return s.sides"), 6);
}

TEST_F(ClassTest, ReadOnlyPropertyRefusesWrites) {
    EXPECT_NE(ErrorOf("local v = Vec3(); v.length = 3").find("property 'length' is read-only"), std::string::npos);
    EXPECT_NE(ErrorOf("getTurret().hits = 3").find("read-only"), std::string::npos);
}

TEST_F(ClassTest, UnknownMemberIsAnError) {
    // An unknown name fails on reading and on writing alike: assigning to it does not add a slot
    // to the instance.
    EXPECT_FALSE(ErrorOf("return Vec3().w").empty());
    EXPECT_FALSE(ErrorOf("local v = Vec3(); v.w = 1").empty());
}

TEST_F(ClassTest, OverloadsAreChosenByArgumentCount) {
    // One argument gives a square, 3 * 3, and two give a rectangle, 2 * 5; a call without
    // arguments matches neither overload.
    EXPECT_EQ(Eval<int>("return Shape(\"a\").area(3)"), 9);
    EXPECT_EQ(Eval<int>("return Shape(\"a\").area(2, 5)"), 10);
    EXPECT_NE(ErrorOf("Shape(\"a\").area()").find("wrong number of parameters"), std::string::npos);
}

TEST_F(ClassTest, MemberFunctionsTakeAndReturnValues) {
    EXPECT_FLOAT_EQ(Eval<float>("return Vec3(1, 2, 3).scaled(2).z"), 6.0f);
    EXPECT_FLOAT_EQ(Eval<float>("local v = Vec3(1, 1, 1); v.add(Vec3(1, 2, 3)); return v.y"), 3.0f);
    // 4 sides of length 3 make 12.
    EXPECT_EQ(Eval<int>("return Shape(\"a\", 4).perimeterOf(3)"), 12);
    // Called through the class, the method gets the class itself as its this, which holds no
    // native object to work on.
    EXPECT_NE(ErrorOf("Vec3.scaled(2)").find("expected an instance of Vec3"), std::string::npos);
}

TEST_F(ClassTest, StaticFunctionsNeedNoInstance) {
    EXPECT_FLOAT_EQ(Eval<float>("return Vec3.up().y"), 1.0f);
    // Calling through an instance is allowed, but the instance plays no part: x is 0, not 5.
    EXPECT_FLOAT_EQ(Eval<float>("return Vec3(5, 5, 5).up().x"), 0.0f);
}

TEST_F(ClassTest, ReferenceParameterChangesTheScriptInstance) {
    // Each nudge adds 1 to x, so two calls on the same instance take it from 1 to 3; working on a
    // copy would leave 1.
    EXPECT_FLOAT_EQ(Eval<float>("local v = Vec3(1, 0, 0); nudge(v); nudge(v); return v.x"), 3.0f);
    // A by-value parameter is a copy.
    EXPECT_FLOAT_EQ(Eval<float>("return sumOf(Vec3(1, 2, 3))"), 6.0f);
}

TEST_F(ClassTest, ChainedCallsReturnTheSameInstance) {
    // Squirrel compares instances by identity, so this holds only if the chain hands back the very
    // same instance and not an equal copy.
    EXPECT_TRUE(Eval<bool>("local b = Builder(); return b.setScale(2).setNoSound() == b"));
    EXPECT_FLOAT_EQ(Eval<float>("local b = Builder().setScale(2).setNoSound(); return b.scale"), 2.0f);
    EXPECT_FALSE(Eval<bool>("return Builder().setScale(2).setNoSound().sound"));
    // The shape starts with 0 sides and each grow adds one, so the whole chain must act on s
    // itself.
    EXPECT_EQ(Eval<int>("local s = Shape(\"a\"); s.grow().grow().rename(\"b\"); return s.sides"), 2);
}

TEST_F(ClassTest, DerivedNativeClassInheritsMembersAndProperties) {
    EXPECT_EQ(Eval<std::string>("return Square().name"), "square");
    EXPECT_EQ(Eval<int>("local s = Square(); s.sides = 5; return s.sides"), 5);
    EXPECT_FLOAT_EQ(Eval<float>("local s = Square(); s.side = 3; return s.surface"), 9.0f);
    EXPECT_EQ(Eval<int>("return Square().area(2, 3)"), 6);
    EXPECT_TRUE(Eval<bool>("return Square() instanceof Shape"));
    // Virtual dispatch reaches the derived object through a base parameter.
    EXPECT_EQ(Eval<std::string>("local s = Square(); s.side = 2; return describeShape(s)"), "square of side 2");
    // A new Square has side 1, hence the area 1.
    EXPECT_FLOAT_EQ(Eval<float>("return squareArea(Square())"), 1.0f);
    // Conversion works only from derived to base: a plain Shape is refused where a Square is
    // needed.
    EXPECT_NE(ErrorOf("squareArea(Shape(\"a\"))").find("expected an instance of Square"), std::string::npos);
}

// Shape sits at a non-zero offset inside Badge.
struct Extra {
    virtual ~Extra() = default;
    int pad[4] = {1, 2, 3, 4};
};
// Extra comes first among the bases, so a Badge pointer and its Shape pointer hold different
// addresses. The binding has to convert between them with a proper cast; reusing the raw address
// would read Extra's data as a Shape.
class Badge : public Extra, public Shape {
public:
    Badge() : Shape("badge", 1) {}
    // Returns 4, which is the digit at the end of the text expected below.
    int Pad() const { return pad[3]; }
};

TEST_F(ClassTest, DerivedClassAtAnOffsetReachesItsBase) {
    Badge sample;
    // Guards the premise of the test: if both addresses were equal, the checks that follow would
    // pass even without any pointer adjustment.
    ASSERT_NE(static_cast<void*>(static_cast<Shape*>(&sample)), static_cast<void*>(&sample));
    Sqrat::DerivedClass<Badge, Shape> badge(vm, "Badge");
    badge.Ctor().Prop("pad", &Badge::Pad);
    Sqrat::RootTable(vm).Bind("Badge", badge);
    EXPECT_EQ(Eval<std::string>("local b = Badge(); b.sides = 6; return describeShape(b) + b.pad"),
              "badge with 6 sides4");
    EXPECT_EQ(Eval<int>("return Badge().area(2, 4)"), 8);
    // A Badge starts with 1 side, grow makes it 2, and the clone carries that value over.
    EXPECT_EQ(Eval<int>("return (clone Badge().grow()).sides"), 2);
}

// An abstract, non-copyable engine service reached only through pointers.
class Processor {
public:
    Processor() = default;
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
    virtual ~Processor() = default;
    virtual int Count() const = 0;
};
// The concrete type is never bound. Scripts reach it only as a Processor, so the 7 can come only
// through virtual dispatch.
class TagProcessor final : public Processor {
public:
    int Count() const override { return 7; }
};

TEST_F(ClassTest, AbstractHandleClassesDispatchVirtually) {
    TagProcessor processor;
    // NoConstructor allows an abstract class to be bound, because no code that creates or copies a
    // Processor is needed. Scripts that try either get an error instead.
    Sqrat::Class<Processor, Sqrat::NoConstructor<Processor>> cls(vm, "Processor");
    cls.Func("count", &Processor::Count);
    Sqrat::RootTable root(vm);
    root.Bind("Processor", cls);
    // The return type is spelled out so that the binding sees the bound base class. The lambda
    // refers to a local object, so getProcessor may be called only while this test body runs.
    root.Func("getProcessor", [&processor]() -> Processor* { return &processor; });
    EXPECT_EQ(Eval<int>("return getProcessor().count()"), 7);
    EXPECT_NE(ErrorOf("clone getProcessor()").find("Processor cloning is not allowed"), std::string::npos);
    EXPECT_NE(ErrorOf("Processor()").find("Processor cannot be constructed by scripts"), std::string::npos);
}

TEST_F(ClassTest, ScriptClassDerivesFromNativeClass) {
    // The script class adds a member of its own, passes a fixed side count of 3 to the native
    // constructor and overrides describe while still calling the native version through base.
    const char* fancy =
        "class Fancy extends Shape {\n"
        "  extra = 1\n"
        "  constructor(n) { base.constructor(n, 3) }\n"
        "  function describe() { return \"fancy \" + base.describe() }\n"
        "}\n";
    EXPECT_EQ(Eval<std::string>(std::string(fancy) + "return Fancy(\"f\").describe()"), "fancy f with 3 sides");
    // A native property and a script member live side by side on one instance: 8 + 2 = 10.
    EXPECT_EQ(Eval<int>(std::string(fancy) + "local f = Fancy(\"f\"); f.sides = 8; f.extra = 2; return f.sides + f.extra"),
              10);
    // Native functions take the script subclass as its native base.
    EXPECT_EQ(Eval<std::string>(std::string(fancy) + "return describeShape(Fancy(\"g\"))"), "g with 3 sides");
    EXPECT_EQ(Eval<std::string>(std::string(fancy) + "return shapeName(Fancy(\"h\"))"), "h");
    // The instance already has its native object, so running the native constructor on it a second
    // time is an error, not a rebuild.
    EXPECT_NE(ErrorOf(std::string(fancy) + "local f = Fancy(\"f\"); Shape[\"constructor\"].call(f, \"again\")")
                  .find("Shape instance is already constructed"),
              std::string::npos);
}

TEST_F(ClassTest, ScriptSubclassBuildsNativeObjectAutomatically) {
    // No constructor of its own: the native one is inherited.
    EXPECT_EQ(Eval<std::string>("class Plain extends Shape {}\nreturn Plain(\"p\", 2).describe()"), "p with 2 sides");
    // A constructor that never calls the native one: the object is built on first use.
    EXPECT_EQ(Eval<int>("class Lazy extends Shape { constructor() {} }\nlocal l = Lazy(); l.sides = 4; return l.sides"),
              4);
}

TEST_F(ClassTest, CloningCopiesValueObjects) {
    // Checked in both directions: changing the clone leaves the original alone, and the next line
    // changes the original and reads the clone.
    EXPECT_FLOAT_EQ(Eval<float>("local a = Vec3(1, 2, 3); local b = clone a; b.x = 7; return a.x"), 1.0f);
    EXPECT_FLOAT_EQ(Eval<float>("local a = Vec3(1, 2, 3); local b = clone a; a.x = 7; return b.x"), 1.0f);
    // The clone has to copy the whole Square, not only its Shape part, for the surface to be 4 * 4
    // = 16.
    EXPECT_FLOAT_EQ(Eval<float>("local a = Square(); a.side = 4; return (clone a).surface"), 16.0f);
}

TEST_F(ClassTest, CloningIsRefusedForNoCopyAndHandleClasses) {
    EXPECT_NE(ErrorOf("local g = Gun(3); local h = clone g").find("Gun cloning is not allowed"), std::string::npos);
    EXPECT_NE(ErrorOf("local t = clone getTurret()").find("Turret cloning is not allowed"), std::string::npos);
    // The original is unharmed.
    EXPECT_EQ(Eval<int>("local g = Gun(3); try { local h = clone g } catch (e) {} return g.ammo"), 3);
}

TEST_F(ClassTest, HandleClassesCannotBeConstructedByScripts) {
    EXPECT_NE(ErrorOf("Turret()").find("Turret cannot be constructed by scripts"), std::string::npos);
}

TEST_F(ClassTest, HandlesReferToTheEngineObject) {
    // One hit comes from the method, one from passing the kept handle and one from passing a fresh
    // handle. They add up to 3 only if both handles refer to the scene's turret.
    Exec("local t = getTurret(); t.hit(); hitTurret(t); hitTurret(getTurret())");
    EXPECT_EQ(scene.turret->hits, 3);
    // The second getCamera() sees the zoom made through the first, and the C++ object below shows
    // the same value, so no copy is involved.
    EXPECT_FLOAT_EQ(Eval<float>("getCamera().zoom(2); return getCamera().fov"), 30.0f);
    EXPECT_FLOAT_EQ(scene.camera->fov, 30.0f);
}

TEST_F(ClassTest, ReleasedNativeObjectIsAScriptError) {
    // The script keeps its handles in the root table, so they outlive the native objects destroyed
    // next and must notice that their targets are gone.
    ASSERT_TRUE(Exec("kept <- getTurret(); keptCamera <- getCamera()").ok);
    scene.DestroyTurret();
    scene.DestroyCamera();
    struct Case {
        const char* body;
        const char* error;
    };
    // Covers the separate ways to a native object: method call, property read and function
    // argument. Only the last names a parameter position in its message.
    const Case cases[] = {
        {"kept.hit()", "Turret object has been released"},
        {"return kept.hits", "Turret object has been released"},
        {"hitTurret(kept)", "parameter 1: Turret object has been released"},
        {"return keptCamera.fov", "Camera object has been released"},
        {"keptCamera.zoom(2)", "Camera object has been released"},
    };
    for (const auto& c : cases) EXPECT_NE(ErrorOf(c.body).find(c.error), std::string::npos) << c.body;
    // A new object handed out afterwards is a live one.
    scene.turret = std::make_unique<Turret>();
    EXPECT_TRUE(Exec("getTurret().hit()").ok);
    // The count is 1, so the hit went to the replacement turret.
    EXPECT_EQ(scene.turret->hits, 1);
}

TEST_F(ClassTest, NullPointersAreNull) {
    scene.DestroyTurret();
    // A null pointer returned by native code becomes the script's null. The line after it goes the
    // other way, where a script null reaches a pointer parameter as a null pointer.
    EXPECT_TRUE(Eval<bool>("return getTurret() == null"));
    EXPECT_EQ(Eval<std::string>("return shapeName(null)"), "(none)");
}

TEST_F(ClassTest, WrongArgumentTypesAreScriptErrors) {
    struct Case {
        const char* body;
        const char* error;
    };
    // Parameter positions in the messages count from 1 and leave out this. The rows using call
    // supply a wrong this on purpose, for a method and for the constructor, which has separate
    // messages for a foreign instance and for a value that is no instance.
    const Case cases[] = {
        {"Vec3(\"a\", 1, 2)", "parameter 1: expected float, got string"},
        {"Vec3(1, 2, null)", "parameter 3: expected float, got null"},
        {"Vec3().add(5)", "parameter 1: expected an instance of Vec3, got integer"},
        {"Vec3().add(Shape(\"a\"))", "parameter 1: expected an instance of Vec3, got an instance of Shape"},
        {"nudge({})", "parameter 1: expected an instance of Vec3, got table"},
        {"twice([])", "parameter 1: expected integer, got array"},
        {"Shape(\"a\").area(\"x\")", "parameter 1: expected integer, got string"},
        {"hitTurret(Vec3())", "parameter 1: expected an instance of Turret"},
        {"local v = Vec3(); v.x = \"fast\"", "property 'x': expected float, got string"},
        {"local s = Shape(\"a\"); s.position = 3", "property 'position': expected an instance of Vec3"},
        {"Shape.describe.call(Vec3())", "expected an instance of Shape, got an instance of Vec3"},
        {"Shape[\"constructor\"].call(Vec3(), \"a\")", "Shape constructor called on an instance of another class"},
        {"Shape[\"constructor\"].call(5, \"a\")", "Shape constructor called without an instance"},
    };
    for (const auto& c : cases) EXPECT_NE(ErrorOf(c.body).find(c.error), std::string::npos) << c.body;
}

TEST_F(ClassTest, NativeFailuresBecomeScriptErrors) {
    // A failure inside native code must surface as an ordinary script error, so that a script's
    // own try block can catch it, as the last check does.
    EXPECT_NE(ErrorOf("explode()").find("native failure"), std::string::npos);
    EXPECT_NE(ErrorOf("unbound()").find("is not bound in this machine"), std::string::npos);
    // The machine is still usable afterwards.
    EXPECT_EQ(Eval<int>("try { explode() } catch (e) {} return twice(4)"), 8);
}

TEST_F(ClassTest, MetamethodsCalledByHandAreRefused) {
    struct Case {
        const char* body;
        const char* error;
    };
    // Metamethods are not members of the class, so scripts cannot reach them by name.
    const Case cases[] = {
        {"local v = Vec3(1, 2, 3); v._cloned(Vec3())", "the index '_cloned' does not exist"},
        {"Vec3()._cloned(5)", "the index '_cloned' does not exist"},
        {"Vec3()._get(\"x\", 1)", "the index '_get' does not exist"},
        {"Vec3()._set(\"x\")", "the index '_set' does not exist"},
    };
    for (const auto& c : cases) EXPECT_NE(ErrorOf(c.body).find(c.error), std::string::npos) << c.body;
    // The instances involved are intact.
    EXPECT_FLOAT_EQ(Eval<float>("local v = Vec3(1, 2, 3); try { v._cloned(Vec3()) } catch (e) {} return v.z"), 3.0f);
}

TEST_F(ClassTest, InstancesOfForeignClassesAreNeverTakenForOurs) {
    // A class tagged by some other library.
    static int foreignTag;
    // Builds the class by hand on the stack: root table, then name, then class, which puts the
    // table at -3. sq_newslot takes off the name and the class, and the final pop removes the
    // table, so the stack ends as it began.
    sq_pushroottable(vm);
    sq_pushstring(vm, "Foreign", -1);
    sq_newclass(vm, SQFalse);
    // The tag is only an address that identifies the class, and being static it stays valid for as
    // long as the machine might hold it.
    sq_settypetag(vm, -1, &foreignTag);
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
    // A bound class is named in such messages, but for a foreign one the text says just
    // "instance".
    EXPECT_NE(ErrorOf("Vec3().add(Foreign())").find("expected an instance of Vec3, got instance"), std::string::npos);
    EXPECT_EQ(Eval<std::string>("return tagName(Foreign())"), "(empty)");
}

TEST_F(ClassTest, CloningAReferenceGivesAnOwnedCopy) {
    Shape shape("native", 3);
    // SetInstance stores a reference to the local shape, not a copy, so "live" may be used only
    // while shape exists. The clone gets an object of its own, and setting its sides to 7 leaves
    // both views of the original at 3.
    Sqrat::RootTable(vm).SetInstance("live", &shape);
    EXPECT_EQ(Eval<int>("local c = clone live; c.sides = 7; return live.sides"), 3);
    EXPECT_EQ(shape.sides, 3);
}

TEST_F(ClassTest, NumberParametersAcceptNumbersAndBools) {
    EXPECT_FLOAT_EQ(Eval<float>("return half(3)"), 1.5f);
    EXPECT_FLOAT_EQ(Eval<float>("return half(true)"), 0.5f);
    EXPECT_FLOAT_EQ(Eval<float>("return Vec3(true, false, 2).x"), 1.0f);
    // The fraction is cut off before the call: 2.9 arrives as 2 and gives 4, where rounding would
    // give 6.
    EXPECT_EQ(Eval<int>("return twice(2.9)"), 4);
    EXPECT_EQ(Eval<int>("return twice(true)"), 2);
    EXPECT_EQ(Eval<std::string>("return typeof twice(1)"), "integer");
    EXPECT_EQ(Eval<std::string>("return typeof half(1)"), "float");
}

TEST_F(ClassTest, LenientNumbersReadOtherValuesAsZero) {
    Sqrat::ConversionOptions::NonNumberAsZero() = true;
    // Both results are fetched before the option is switched back, and the checks come last. The
    // option does not belong to this vm, so leaving it on would affect later tests, which expect
    // an error for such arguments.
    float half = Eval<float>("return half(\"x\")");
    int twice = Eval<int>("return twice(null)");
    Sqrat::ConversionOptions::NonNumberAsZero() = false;
    EXPECT_FLOAT_EQ(half, 0.0f);
    EXPECT_EQ(twice, 0);
}

TEST_F(ClassTest, BoolAndStringParametersTakeAnyValue) {
    EXPECT_FALSE(Eval<bool>("return truth(null)"));
    EXPECT_FALSE(Eval<bool>("return truth(0)"));
    // Squirrel counts any string as true, even an empty one; null and 0 are false.
    EXPECT_TRUE(Eval<bool>("return truth(\"\")"));
    EXPECT_EQ(Eval<std::string>("return text(12)"), "<12>");
    EXPECT_EQ(Eval<std::string>("return text(\"a\")"), "<a>");
}

TEST_F(ClassTest, CustomConversionTreatsForeignValuesAsEmpty) {
    EXPECT_EQ(Eval<std::string>("return tagName(Tag(\"ship\"))"), "ship");
    // None of these values is a Tag, not even the plain string with the same text. The custom
    // conversion turns them into an empty tag where an ordinary class parameter would raise an
    // error.
    for (const char* arg : {"null", "5", "\"ship\"", "Vec3()", "{}"}) {
        EXPECT_EQ(Eval<std::string>(std::string("return tagName(") + arg + ")"), "(empty)") << arg;
    }
    EXPECT_TRUE(Eval<bool>("return Tag().empty"));
}

}  // namespace
}  // namespace sqrat_test
