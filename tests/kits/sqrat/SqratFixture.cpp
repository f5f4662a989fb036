/*
 * Gives each test its own Squirrel machine with a set of C++ types and functions bound into the
 * root table, and runs script text against them. SetUp also makes that machine the default one,
 * and TearDown clears the default before closing it, so the default never refers to a closed
 * machine. Exec turns a compile or run failure into an Outcome, which Eval and ErrorOf then check.
 */
#include "SqratFixture.h"

#include <cstdarg>

namespace sqrat_test {

namespace {
void discardPrint(HSQUIRRELVM, const SQChar*, ...) {}
}  // namespace

// Several lambdas below keep a reference to scene, so it must outlive the machine. The fixture
// ensures this: scene is a member, and TearDown closes the machine before members are destroyed.
void BindTestTypes(HSQUIRRELVM vm, Scene& scene) {
    using namespace Sqrat;
    RootTable root(vm);

    Class<Vec3> vec(vm, "Vec3");
    vec.Ctor()
        .Ctor<float, float, float>()
        .Var("x", &Vec3::x)
        .Var("y", &Vec3::y)
        .Var("z", &Vec3::z)
        .Prop("length", &Vec3::Length)
        .Func("scaled", &Vec3::Scaled)
        .Func("add", &Vec3::Add)
        .StaticFunc("up", &Vec3::Up);
    root.Bind("Vec3", vec);

    Class<Shape> shape(vm, "Shape");
    shape.Ctor<std::string>()
        .Ctor<std::string, int>()
        .Var("name", &Shape::name)
        .Var("position", &Shape::position)
        .Prop("sides", &Shape::Sides, &Shape::SetSides)
        .Func("describe", &Shape::Describe)
        .Overload("area", &Shape::Area1)
        .Overload("area", &Shape::Area2)
        .Func("rename", &Shape::Rename)
        .Func("grow", &Shape::Grow)
        .GlobalFunc("perimeterOf", [](const Shape& s, int side) { return s.sides * side; });
    root.Bind("Shape", shape);

    DerivedClass<Square, Shape> square(vm, "Square");
    square.Var("side", &Square::side).Prop("surface", &Square::Area);
    root.Bind("Square", square);

    Class<Builder> builder(vm, "Builder");
    builder.Func("setScale", &Builder::SetScale)
        .Func("setNoSound", &Builder::SetNoSound)
        .Var("scale", &Builder::scale)
        .Var("sound", &Builder::sound);
    root.Bind("Builder", builder);

    Class<Params> params(vm, "Params");
    params.Ctor().Var("hasPhysics", &Params::hasPhysics).Var("extra", &Params::extra);
    root.Bind("Params", params);

    Class<Gun, NoCopy<Gun>> gun(vm, "Gun");
    gun.Ctor<int>().Var("ammo", &Gun::ammo);
    root.Bind("Gun", gun);

    Class<Crate, NoCopy<Crate>> crate(vm, "Crate");
    // The increment comes first, so the first crate gets serial 1. The count lives in the scene,
    // so numbering restarts with each test.
    crate.CtorWith<int>([&scene](int size) { return std::make_unique<Crate>(size, ++scene.cratesMade); })
        .Var("size", &Crate::size)
        .Var("serial", &Crate::serial);
    root.Bind("Crate", crate);

    // Scripts can't construct a Turret; they reach the scene's own through getTurret, which
    // returns a null pointer once DestroyTurret has run.
    Class<Turret, NoConstructor<Turret>> turret(vm, "Turret");
    turret.Func("hit", &Turret::Hit).Prop("hits", &Turret::Hits);
    root.Bind("Turret", turret);

    Class<Camera, NoConstructor<Camera>> camera(vm, "Camera");
    camera.Prop("fov", &Camera::Fov).Func("zoom", &Camera::Zoom);
    root.Bind("Camera", camera);

    Class<Tag> tag(vm, "Tag");
    tag.Ctor()
        .Ctor<std::string>()
        .Prop("name", [](const Tag& t) { return t.name; })
        .Prop("empty", &Tag::Empty);
    root.Bind("Tag", tag);

    // The parameter forms differ on purpose: nudge writes through a reference, sumOf works on a
    // copy, and shapeName takes a pointer and handles null. The lambda for explode spells out its
    // int return type because a body that only throws would deduce void.
    root.Func("describeShape", [](const Shape& s) { return s.Describe(); })
        .Func("squareArea", [](const Square& s) { return s.Area(); })
        .Func("nudge", [](Vec3& v) { v.x += 1; })
        .Func("sumOf", [](Vec3 v) { return v.x + v.y + v.z; })
        .Func("half", [](float f) { return f / 2; })
        .Func("twice", [](int i) { return i * 2; })
        .Func("truth", [](bool b) { return b; })
        .Func("text", [](const std::string& s) { return "<" + s + ">"; })
        .Func("tagName", [](const Tag& t) { return t.Empty() ? std::string("(empty)") : t.name; })
        .Func("shapeName", [](Shape* s) { return s ? s->name : std::string("(none)"); })
        .Func("getTurret", [&scene]() { return scene.turret.get(); })
        .Func("getCamera", [&scene]() { return scene.camera.get(); })
        .Func("hitTurret", [](Turret* t) { t->Hit(); })
        .Func("explode", []() -> int { throw std::runtime_error("native failure"); })
        .Func("unbound", []() { return Unbound{}; });
}

void SqratTest::SetUp() {
    vm = sq_open(1024);
    ASSERT_NE(vm, nullptr);
    sq_setprintfunc(vm, &discardPrint, &discardPrint);
    Sqrat::DefaultVM::Set(vm);
    BindTestTypes(vm, scene);
}

void SqratTest::TearDown() {
    Sqrat::DefaultVM::Set(nullptr);
    sq_close(vm);
}

SqratTest::Outcome SqratTest::Exec(const std::string& body) {
    Outcome outcome;
    Sqrat::Script script(vm);
    std::string error;
    if (!script.CompileString(body, error)) {
        outcome.error = "compile error: " + error;
        return outcome;
    }
    // Occurred decides the outcome below, so an error left by an earlier script would make a good
    // run look failed.
    Sqrat::Error::Clear(vm);
    Sqrat::Function run(Sqrat::RootTable(vm), script);
    auto result = run.Evaluate<Sqrat::Object>();
    if (Sqrat::Error::Occurred(vm)) {
        outcome.error = Sqrat::Error::Message(vm);
        return outcome;
    }
    outcome.ok = true;
    // A run without an error counts as ok even if no result came back; value then stays a default
    // Object.
    if (result) outcome.value = *result;
    return outcome;
}

}  // namespace sqrat_test
