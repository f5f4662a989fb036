/*
 * Builds the "grelt" table through which Squirrel scripts reach math types, entities, the world,
 * its processors and the camera. Registration binds small lambdas that forward to the C++ objects;
 * those needing the host share one ScriptApiHost, which stays alive as long as a lambda holds it.
 * Scripts start from grelt.world(), read a processor from a property and pass entities to its
 * methods. World, processors, camera and rendering parameters are handed out as plain pointers, so
 * releaseScriptReferences has to report them while the world still exists. Lights and particle
 * systems are passed as copies or shares instead.
 */
#include "engine/script/ScriptApi.h"

#include <cstdio>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/FileSystemHelpers.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentCreationParams.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/Light.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "engine/world/WorldFileLoader.h"
#include "engine/world/WorldRenderingParams.h"
#include "SPK/System.h"

// "getSystem" hands scripts the particle kit's system object. The script
// instance keeps its own share of the system, so a script that holds it
// after the entity lost its effect still reaches a live (if orphaned)
// system; an entity without one gives null.
namespace Sqrat {

// Sqrat uses this specialisation to convert the reference type in both directions, for arguments
// read from the stack and for results pushed onto it.
template <>
struct Var<SPK::Ref<SPK::System>> {
    SPK::Ref<SPK::System> value;
    // An argument that yields no such instance leaves value as an empty reference, so code taking
    // one must test it before use.
    Var(HSQUIRRELVM vm, SQInteger idx) {
        if (const auto* system = GetInstance<SPK::Ref<SPK::System>>(vm, idx)) value = *system;
    }
    static void push(HSQUIRRELVM vm, const SPK::Ref<SPK::System>& system) {
        if (system) {
            // Copies the reference, not the system, which is what gives the script instance its
            // own share.
            PushInstanceCopy(vm, system);
        } else {
            sq_pushnull(vm);
        }
    }
};

}  // namespace Sqrat

namespace grelt {

namespace {

using Sqrat::NoConstructor;

constexpr float kDegToRad = 0.017453292f;
constexpr float kPi = 3.1415927f;
// One minus the float epsilon. Above it two unit quaternions are so close that the sine used as
// divisor in slerp would be almost 0.
constexpr float kSlerpLinearThreshold = 1.0f - 1.1920929e-7f;

// A constructor without arguments that builds a chosen value, for value types
// whose own default constructor leaves them zeroed or undefined (the identity
// quaternion is no zero quaternion).
template <class T>
class ValueConstructor final : public Sqrat::detail::Callable {
public:
    // Keeps its own copy of the value, so the argument may be a temporary.
    explicit ValueConstructor(T value) : value_(value) {}
    SQInteger Call(HSQUIRRELVM vm, SQInteger argc) override {
        Sqrat::detail::CheckCount(argc, 0);
        // The instance is prepared first and then given its C++ object. In a native Squirrel call,
        // stack slot 1 is "this", here the instance under construction.
        Sqrat::detail::PrepareConstruction(vm, &Sqrat::detail::InfoOf<T>());
        // A new T for each call, so that changing one script object's fields does not affect the
        // next one built.
        Sqrat::detail::Attach(vm, 1, new Sqrat::detail::InstanceHolder{new T(value_), &Sqrat::detail::InfoOf<T>(),
                                                                        true, nullptr});
        // Zero tells Squirrel that nothing was pushed as a result; the finished object is already
        // in slot 1.
        return 0;
    }

private:
    T value_;
};

// Registers the value under an argument count of 0, beside the constructors that Ctor adds for
// other counts. With it, vec3() in a script gives (0, 0, 0) and quat() gives the identity.
template <class T, class A>
void bindDefaultValue(Sqrat::Class<T, A>& cls, const T& value) {
    Sqrat::detail::OverloadsOf(cls, "constructor", false)->Add(0, std::make_shared<ValueConstructor<T>>(value));
}

// Interpolates between two unit quaternions at constant angular speed, from q1 at t = 0 to q2 at t
// = 1. The factor t is not clamped, so values outside that range extrapolate.
glm::quat slerp(const glm::quat& q1, const glm::quat& q2In, float t) {
    glm::quat q2 = q2In;
    float cosine = glm::dot(q1, q2);
    // q and -q are the same rotation. Flipping one of them when the dot product is negative makes
    // the path take the shorter way round.
    if (cosine < 0.0f) {
        q2 = -q2;
        cosine = -cosine;
    }
    // Nearly equal inputs are blended linearly. This avoids dividing by a sine near 0, and also
    // keeps a cosine that rounding pushed above 1 away from acos, which would return NaN. The
    // result is not normalised again.
    if (cosine > kSlerpLinearThreshold) {
        return glm::quat(q1.w + (q2.w - q1.w) * t, q1.x + (q2.x - q1.x) * t, q1.y + (q2.y - q1.y) * t,
                         q1.z + (q2.z - q1.z) * t);
    }
    // The angle between the quaternions, which is half the rotation between them. For 60 degrees
    // and t = 0.5 both weights are sin 30 / sin 60 = 0.577, so the two inputs count equally.
    const float angle = std::acos(cosine);
    const float a = std::sin((1.0f - t) * angle);
    const float b = std::sin(t * angle);
    const float s = std::sin(angle);
    return glm::quat((a * q1.w + b * q2.w) / s, (a * q1.x + b * q2.x) / s, (a * q1.y + b * q2.y) / s,
                     (a * q1.z + b * q2.z) / s);
}

// Builds a quaternion from Euler angles in radians, turning about x first, then y, then z, on
// fixed axes. An input of (pi / 2, 0, 0) gives w = x = 0.7071 and y = z = 0; zero angles give the
// identity.
glm::quat toQuat(const glm::vec3& radians) {
    const float cx = std::cos(radians.x * 0.5f), sx = std::sin(radians.x * 0.5f);
    const float cy = std::cos(radians.y * 0.5f), sy = std::sin(radians.y * 0.5f);
    const float cz = std::cos(radians.z * 0.5f), sz = std::sin(radians.z * 0.5f);
    // The glm constructor takes w first, so the first expression is the scalar part.
    return glm::quat(cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
                     cx * cy * sz - sx * sy * cz);
}

glm::quat toQuatAngles(const glm::vec3& degrees) { return toQuat(degrees * kDegToRad); }

// Takes degrees and turns y back by half a turn before converting. An input of (0, 180, 0)
// therefore gives about the identity, while (0, 0, 0) gives a half turn about y.
glm::quat toQuatRHS(const glm::vec3& degrees) {
    glm::vec3 radians = degrees * kDegToRad;
    radians.y -= kPi;
    return toQuat(radians);
}


// Binds the value types with their fields and the free math functions. The types have to be known
// to Sqrat before a script can pass them to the functions and processor methods that take them.
void registerMath(Sqrat::Table& grelt, HSQUIRRELVM vm) {
    Sqrat::Class<glm::vec2> vec2(vm, "vec2");
    // Every type here gets its zero-argument constructor from bindDefaultValue, because Ctor with
    // floats only covers the call that names all components.
    bindDefaultValue(vec2, glm::vec2(0.0f));
    vec2.Ctor<float, float>().Var("x", &glm::vec2::x).Var("y", &glm::vec2::y);
    grelt.Bind("vec2", vec2);

    Sqrat::Class<glm::vec3> vec3(vm, "vec3");
    bindDefaultValue(vec3, glm::vec3(0.0f));
    vec3.Ctor<float, float, float>().Var("x", &glm::vec3::x).Var("y", &glm::vec3::y).Var("z", &glm::vec3::z);
    grelt.Bind("vec3", vec3);

    Sqrat::Class<glm::vec4> vec4(vm, "vec4");
    bindDefaultValue(vec4, glm::vec4(0.0f));
    vec4.Ctor<float, float, float, float>()
        .Var("x", &glm::vec4::x)
        .Var("y", &glm::vec4::y)
        .Var("z", &glm::vec4::z)
        .Var("w", &glm::vec4::w);
    grelt.Bind("vec4", vec4);

    // glm's four-float constructor takes w first, as scripts do.
    Sqrat::Class<glm::quat> quat(vm, "quat");
    // The identity, w = 1, so an unset script quaternion leaves an orientation unrotated.
    bindDefaultValue(quat, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    quat.Ctor<float, float, float, float>()
        .Var("x", &glm::quat::x)
        .Var("y", &glm::quat::y)
        .Var("z", &glm::quat::z)
        .Var("w", &glm::quat::w);
    grelt.Bind("quat", quat);

    grelt.Func("random_int_range", [](std::int32_t a, std::int32_t b) { return utils::randIntRange(a, b); });
    grelt.Func("random_float_range", [](float a, float b) { return utils::randFloatRange(a, b); });
    grelt.Func("rand", [] { return utils::rand(); });
    // The seed is reduced modulo 2^32, so a script's -1 becomes 4294967295 and not an error.
    grelt.Func("srand", [](SQInteger seed) { utils::srand(static_cast<std::uint32_t>(seed)); });
    grelt.Func("srand_reset", [] { utils::srandReset(); });
    grelt.Func("gaussian", [](float x, float mean, float sigma) { return utils::math::gaussian(x, mean, sigma); });
    // Calls the slerp above and not glm's own: argument lookup finds both, and a plain function
    // wins over a template on an equal match.
    grelt.Func("slerp", [](const glm::quat& a, const glm::quat& b, float t) { return slerp(a, b, t); });
    // This one expects radians, while toQuatRHS and toQuatAngles expect degrees.
    grelt.Func("toQuat", [](const glm::vec3& radians) { return toQuat(radians); });
    grelt.Func("toQuatRHS", [](const glm::vec3& degrees) { return toQuatRHS(degrees); });
    grelt.Func("toQuatAngles", [](const glm::vec3& degrees) { return toQuatAngles(degrees); });
}

// Binds ids, script execution and the physics creation parameters. The host is captured by value
// as a shared pointer, because the lambda runs long after this function has returned.
void registerCore(Sqrat::Table& grelt, HSQUIRRELVM vm, const std::shared_ptr<ScriptApiHost>& host) {
    Sqrat::Class<Id> id(vm, "Id");
    id.Ctor<>()
        .Ctor<std::string>()
        .Prop("id", [](const Id& v) { return static_cast<SQInteger>(v.getId()); })
        .Prop("empty", [](const Id& v) { return v.empty(); });
    grelt.Bind("Id", id);

    // Returns false without running anything when the host has no script manager or the path fails
    // the relative-path check; otherwise the result is that of doFile.
    grelt.Func("executeFile", [host](const std::string& path) {
        if (host->scripts == nullptr || !FileSystemHelpers::isSafeRelativePath(path)) return false;
        return host->scripts->doFile(path);
    });
    // Only wraps a number in an Entity. No world is asked and nothing is spawned, so a script
    // should check the result with the world's alive() before relying on it.
    grelt.Func("createEntity", [](SQInteger handle) { return Entity(static_cast<std::uint32_t>(handle)); });

    using PP = PhysicsComponentCreationParams;
    Sqrat::Class<PP> params(vm, "PhysicsComponentCreationParams");
    // Scripts fill these fields and pass the object to the physics processor's add; the shape is
    // chosen by name through setShape.
    params.Ctor<>()
        .Var("mass", &PP::mass)
        .Var("friction", &PP::friction)
        .Var("restitution", &PP::restitution)
        .Var("linearDamping", &PP::linearDamping)
        .Var("angularDamping", &PP::angularDamping)
        .Var("disableDeactivation", &PP::disableDeactivation)
        .Var("noContactResponse", &PP::noContactResponse)
        .Var("groupId", &PP::groupId)
        .Func("setShape", [](PP& p, const std::string& name) { p.setShape(name); });
    grelt.Bind("PhysicsComponentCreationParams", params);
}

// Binds the processors' methods. NoConstructor keeps scripts from creating a processor; they get
// the existing ones from the properties of World.
void registerProcessors(Sqrat::Table& grelt, HSQUIRRELVM vm) {
    using SG = SceneGraphComponentProcessor;
    Sqrat::Class<SG, NoConstructor<SG>> sg(vm, "SceneGraphComponentProcessor");
    // Two details differ from plain forwarding. Scripts call rotateAxis with the angle before the
    // axis, and the lambda swaps them for the C++ method. getByName has two forms told apart by
    // their arguments: a name alone, or a parent and a name.
    sg.Func("setPosition", [](SG& p, Entity e, const glm::vec3& v) { p.setPosition(e, v); })
        .Func("setScale", [](SG& p, Entity e, const glm::vec3& v) { p.setScale(e, v); })
        .Func("setOrientation", [](SG& p, Entity e, const glm::quat& q) { p.setOrientation(e, q); })
        .Func("setOrientation2", [](SG& p, Entity e, const glm::vec3& degrees) { p.setOrientation2(e, degrees); })
        .Func("translate", [](SG& p, Entity e, const glm::vec3& v) { p.translate(e, v); })
        .Func("scale", [](SG& p, Entity e, const glm::vec3& v) { p.scale(e, v); })
        .Func("rotateYaw", [](SG& p, Entity e, float degrees) { p.rotateYaw(e, degrees); })
        .Func("rotatePitch", [](SG& p, Entity e, float degrees) { p.rotatePitch(e, degrees); })
        .Func("rotateRoll", [](SG& p, Entity e, float degrees) { p.rotateRoll(e, degrees); })
        .Func("rotateAxis",
              [](SG& p, Entity e, float degrees, const glm::vec3& axis) { p.rotateAxis(e, axis, degrees); })
        .Func("setName", [](SG& p, Entity e, Id name) { p.setName(e, name); })
        .Func("getName", [](SG& p, Entity e) { return p.getName(e); })
        .Overload("getByName", [](SG& p, Id name) { return p.getByName(name); })
        .Overload("getByName", [](SG& p, Entity parent, Id name) { return p.getByName(parent, name); })
        .Func("getWorldPosition", [](SG& p, Entity e) { return p.getWorldPosition(e); })
        .Func("getLocalPosition", [](SG& p, Entity e) { return p.getLocalPosition(e); })
        .Func("getLocalScale", [](SG& p, Entity e) { return p.getLocalScale(e); })
        .Func("getWorldDirection", [](SG& p, Entity e) { return p.getWorldDirection(e); })
        .Func("getWorldUp", [](SG& p, Entity e) { return p.getWorldUp(e); })
        .Func("getWorldRight", [](SG& p, Entity e) { return p.getWorldRight(e); })
        .Func("getWorldOrientation", [](SG& p, Entity e) { return p.getWorldOrientation(e); })
        .Func("getWorldRotation", [](SG& p, Entity e) { return p.getWorldRotation(e); })
        .Func("attachChild", [](SG& p, Entity parent, Entity child) { p.attachChild(parent, child); })
        .Func("detachChild", [](SG& p, Entity parent, Entity child) { p.detachChild(parent, child); })
        .Func("detachAllChildren", [](SG& p, Entity e) { p.detachAllChildren(e); })
        .Func("getParent", [](SG& p, Entity e) { return p.getParent(e); });
    grelt.Bind("SceneGraphComponentProcessor", sg);

    using SP = Sprite2DComponentProcessor;
    Sqrat::Class<SP, NoConstructor<SP>> sprite(vm, "Sprite2DComponentProcessor");
    // Calling add on an entity that already has a sprite does nothing, and no setTexture is bound
    // here, so a script changes a texture by calling remove and then add. Both remove and has go
    // through the base class; being virtual, they still end up in the sprite processor.
    sprite.Func("setAnchorPoint", [](SP& p, Entity e, const glm::vec2& v) { p.setAnchorPoint(e, v); })
        .Func("setSize", [](SP& p, Entity e, const glm::vec2& v) { p.setSize(e, v); })
        .Func("setZIdx", [](SP& p, Entity e, float z) { p.setZIdx(e, z); })
        .Func("setWidth", [](SP& p, Entity e, float w) { p.setWidth(e, w); })
        .Func("setHeight", [](SP& p, Entity e, float h) { p.setHeight(e, h); })
        .Func("setRotation", [](SP& p, Entity e, float degrees) { p.setRotation(e, degrees); })
        .Func("setVisible", [](SP& p, Entity e, bool visible) { p.setVisible(e, visible); })
        .Func("getSize", [](SP& p, Entity e) { return p.getSize(e); })
        .Func("getWidth", [](SP& p, Entity e) { return p.getWidth(e); })
        .Func("getHeight", [](SP& p, Entity e) { return p.getHeight(e); })
        .Func("getScreenPosition", [](SP& p, Entity e) { return p.getScreenPosition(e); })
        .Func("setDiffuseColor", [](SP& p, Entity e, const glm::vec4& c) { p.setDiffuseColor(e, c); })
        .Func("add", [](SP& p, Entity e, Id texture) { p.add(e, texture); })
        .Func("remove", [](SP& p, Entity e) { static_cast<EntityComponentProcessor&>(p).remove(e); })
        .Func("has", [](SP& p, Entity e) { return static_cast<const EntityComponentProcessor&>(p).has(e); });
    grelt.Bind("Sprite2DComponentProcessor", sprite);

    // The kit's system as "getSystem" gives it; reachable only through that
    // call, so the table gains no slot for it.
    using System = SPK::Ref<SPK::System>;
    Sqrat::Class<System, NoConstructor<System>> system(vm, "ParticleSystem");
    // These lambdas dereference the reference without a test. They can do so because Var::push
    // gives the script null for an empty reference, so no instance is made from one.
    system.Func("isActive", [](System& s) { return s->isActive(); })
        .Func("setActive", [](System& s, bool active) { s->setActive(active); })
        .Func("isAlive", [](System& s) { return s->isAlive(); })
        .Func("getNbGroups", [](System& s) { return static_cast<SQInteger>(s->getNbGroups()); })
        .Func("getNbParticles", [](System& s) { return static_cast<SQInteger>(s->getNbParticles()); })
        .Func("getLifeTime", [](System& s) { return s->getLifeTime(); })
        .Func("setLifeTime", [](System& s, float seconds) { s->setLifeTime(seconds); })
        .Func("isWorldTransformed", [](System& s) { return s->isWorldTransformed(); })
        .Func("setWorldTransformed", [](System& s, bool on) { s->setWorldTransformed(on); });

    // The stepping is the particle kit's and shared by every system, so the
    // two step functions need no processor (and no entity).
    using PS = ParticleSystemComponentProcessor;
    Sqrat::Class<PS, NoConstructor<PS>> vfx(vm, "ParticleSystemComponentProcessor");
    // The step functions are static and change the stepping for the whole particle kit, so one
    // script's call affects effects started by others. The remaining methods act on the effect of
    // the given entity.
    vfx.StaticFunc("useRealStep", [] { PS::useRealStep(); })
        .StaticFunc("useConstantStep", [](float step) { PS::useConstantStep(step); })
        .Func("stop", [](PS& p, Entity e) { p.stop(e); })
        .Func("pause", [](PS& p, Entity e, bool paused) { p.pause(e, paused); })
        .Func("setSystemLifeTime", [](PS& p, Entity e, float seconds) { p.setSystemLifeTime(e, seconds); })
        .Func("setWorldTransformed", [](PS& p, Entity e, bool on) { p.setWorldTransformed(e, on); })
        .Func("getSystemLifeTime", [](PS& p, Entity e) { return p.getSystemLifeTime(e); })
        .Func("getSystem", [](PS& p, Entity e) { return p.getSystem(e); })
        .Func("isWorldTransformed", [](PS& p, Entity e) { return p.isWorldTransformed(e); })
        .Func("isPlaying", [](PS& p, Entity e) { return p.isPlaying(e); })
        .Func("addWithResource", [](PS& p, Entity e, Id effect) { p.addWithResource(e, effect); })
        .Func("remove", [](PS& p, Entity e) { static_cast<EntityComponentProcessor&>(p).remove(e); })
        .Func("has", [](PS& p, Entity e) { return static_cast<const EntityComponentProcessor&>(p).has(e); });
    grelt.Bind("ParticleSystemComponentProcessor", vfx);

    using SM = StaticMeshComponentProcessor;
    Sqrat::Class<SM, NoConstructor<SM>> mesh(vm, "StaticMeshComponentProcessor");
    // An add with a mesh that is not loaded is silently ignored, so the later calls for that
    // entity have no effect either. Materials are not exposed to scripts here.
    mesh.Func("add", [](SM& p, Entity e, Id path) { p.add(e, path); })
        .Func("setVisible", [](SM& p, Entity e, bool visible) { p.setVisible(e, visible); })
        .Func("disableFrustumCulling", [](SM& p, Entity e, bool disabled) { p.disableFrustumCulling(e, disabled); });
    grelt.Bind("StaticMeshComponentProcessor", mesh);

    using TP = TagComponentProcessor;
    Sqrat::Class<TP, NoConstructor<TP>> tags(vm, "TagComponentProcessor");
    // Tags are plain ids; a script can add one and count by it, but this table offers no way to
    // list the tagged entities.
    tags.Func("add", [](TP& p, Entity e, Id tag) { p.add(e, tag); })
        .Func("getCountByTag", [](TP& p, Id tag) { return p.getCountByTag(tag); });
    grelt.Bind("TagComponentProcessor", tags);

    using PH = PhysicsComponentProcessor;
    Sqrat::Class<PH, NoConstructor<PH>> physics(vm, "PhysicsComponentProcessor");
    // The mesh id is a required argument in scripts, since the lambda has no default for it.
    physics.Func("add", [](PH& p, Entity e, const PhysicsComponentCreationParams& params, Id mesh) {
        p.add(e, params, mesh);
    });
    grelt.Bind("PhysicsComponentProcessor", physics);
}

// A dynamic_cast of a null pointer is null, so an empty slot and a slot of another type look the
// same to the script.
template <class P>
P* builtinOf(const World& world, BuiltinProcessor slot) {
    // Checked: a world may hold a stand-in of another type in the slot.
    return dynamic_cast<P*>(world.builtin(slot));
}

// Binds entities, the world, the camera, lights and rendering parameters. The machine is captured
// as well, because the spawn limit and the owned light copy both need it at call time.
void registerWorld(Sqrat::Table& grelt, HSQUIRRELVM vm, const std::shared_ptr<ScriptApiHost>& host) {
    Sqrat::Class<Entity> entity(vm, "Entity");
    // An Entity is a small value in scripts; copying or dropping it does not affect the entity in
    // the world.
    entity.Ctor<>()
        .Prop("id", [](const Entity& e) { return static_cast<SQInteger>(e.getID()); })
        .Prop("valid", [](const Entity& e) { return e.isValid(); });
    grelt.Bind("Entity", entity);

    // A built-in processor the engine was built without reads as null.
    Sqrat::Class<World, NoConstructor<World>> world(vm, "World");
    // The processor properties are looked up on each read, so a script should test the result for
    // null before calling it. Both spawn functions ask scriptMaySpawn first and return a default
    // Entity on refusal. getRenderingParams returns the address of the world's own object, not a
    // copy.
    world.Prop("sceneGraph", [](World& w) { return builtinOf<SceneGraphComponentProcessor>(w, BuiltinProcessor::SceneGraph); })
        .Prop("tags", [](World& w) { return builtinOf<TagComponentProcessor>(w, BuiltinProcessor::Tags); })
        .Prop("physics", [](World& w) { return builtinOf<PhysicsComponentProcessor>(w, BuiltinProcessor::Physics); })
        .Prop("vfx", [](World& w) { return builtinOf<ParticleSystemComponentProcessor>(w, BuiltinProcessor::ParticleSystem); })
        .Prop("sprite2d", [](World& w) { return builtinOf<Sprite2DComponentProcessor>(w, BuiltinProcessor::Sprite2D); })
        .Prop("staticMesh",
              [](World& w) { return builtinOf<StaticMeshComponentProcessor>(w, BuiltinProcessor::StaticMesh); })
        // A script may destroy from inside a processor's update or an event's
        // delivery: the entity is gone at once for everyone asking, and the
        // world removes it at its next safe point.
        .Func("alive", [](World& w, Entity e) { return w.alive(e); })
        .Func("destroy", [](World& w, Entity e) { w.destroyWhenSafe(e, false); })
        .Func("destroyWithChildren", [](World& w, Entity e) { w.destroyWhenSafe(e, true); })
        .Func("getEntitiesCount", [](World& w) { return w.getEntitiesCount(); })
        .Func("getRenderingParams", [](World& w) { return &w.getRenderingParams(); })
        .Func("spawn", [vm](World& w) { return scriptMaySpawn(vm, w) ? w.spawn() : Entity(); })
        .Func("spawnFromFile",
              [vm](World& w, const std::string& path) {
                  // The limit is tested before the file is opened, so a refused spawn does no
                  // loading at all.
                  return scriptMaySpawn(vm, w) ? w.spawnFromFile(path) : Entity();
              });
    grelt.Bind("World", world);

    // Asks the host on each call, so a script that calls world() again after a world change gets
    // the current one. The result is null when the host has no world function or that function
    // returns none.
    grelt.Func("world", [host]() -> World* { return host->world ? host->world() : nullptr; });
    // Gives the script a plain pointer and no share of the camera, so holding it does not keep the
    // camera alive.
    grelt.Func("worldCamera", [host]() -> Camera* {
        World* w = host->world ? host->world() : nullptr;
        return w != nullptr ? w->getCamera().get() : nullptr;
    });
    grelt.Func("getScreenSize", [] { return Camera::getScreenSize(); });

    Sqrat::Class<Camera, NoConstructor<Camera>> camera(vm, "Camera");
    // These change and read the camera directly. The setters take a world position and a
    // quaternion; a script with Euler angles has to convert them first, for instance with
    // toQuatAngles.
    camera.Func("setPosition", [](Camera& c, const glm::vec3& p) { c.setPosition(p); })
        .Func("setOrientation", [](Camera& c, const glm::quat& q) { c.setOrientation(q); })
        .Func("getPosition", [](Camera& c) { return c.getPosition(); })
        .Func("getOrientation", [](Camera& c) { return c.getOrientation(); })
        .Func("getRight", [](Camera& c) { return c.getRight(); })
        .Func("getUp", [](Camera& c) { return c.getUp(); })
        .Func("getDir", [](Camera& c) { return c.getDir(); })
        .Func("worldToScreenPoint", [](Camera& c, const glm::vec3& p) { return c.worldToScreenPoint(p); });
    grelt.Bind("Camera", camera);

    // A found light is handed out as a copy: the light list may reallocate
    // while a script still holds the result.
    Sqrat::Class<Light, NoConstructor<Light>> light(vm, "Light");
    // Only getters are bound: the script holds a copy, so writing to it could not reach the
    // world's light. The class gets no slot in the table, and scripts obtain a Light through
    // getLightByName.
    light.Prop("name", [](const Light& l) { return l.name; })
        .Prop("kind", [](const Light& l) { return static_cast<SQInteger>(l.kind); })
        .Prop("direction", [](const Light& l) { return l.direction; })
        .Prop("color", [](const Light& l) { return l.color; })
        .Prop("intensity", [](const Light& l) { return l.intensity; });

    Sqrat::Class<WorldRenderingParams, NoConstructor<WorldRenderingParams>> params(vm, "WorldRenderingParams");
    // Returns an empty object when no light has the name. A found light is copied again on each
    // call, so a script that keeps the result does not see later changes to the light.
    params.Func("getLightByName", [vm](WorldRenderingParams& p, Id name) -> Sqrat::Object {
        HSQUIRRELVM machine = vm;
        const Light* found = p.getLightByName(name);
        if (found == nullptr) return Sqrat::Object();
        Sqrat::detail::PushOwned(machine, new Light(*found));
        // The object has to be taken from the stack top before the pop below, which restores the
        // stack to its height before PushOwned.
        Sqrat::Object result = Sqrat::Object::FromStack(machine, -1);
        sq_pop(machine, 1);
        return result;
    });
    grelt.Bind("WorldRenderingParams", params);
}

}  // namespace

// Entry point, to be called once a machine exists and before scripts that use "grelt" run. A null
// machine throws before anything is bound.
void registerScriptApi(HSQUIRRELVM vm, ScriptApiHost hostIn) {
    if (vm == nullptr) throw std::invalid_argument("registerScriptApi: no script machine");
    Sqrat::DefaultVM::Set(vm);
    // Moved to shared ownership because the lambdas bound below keep using it after this function
    // returns.
    auto host = std::make_shared<ScriptApiHost>(std::move(hostIn));

    Sqrat::Table grelt(vm);
    // Bound while still empty. A Squirrel table is a reference, so the slots added below through
    // the same table appear under the root name too.
    Sqrat::RootTable(vm).Bind("grelt", grelt);
    registerMath(grelt, vm);
    registerCore(grelt, vm, host);
    registerProcessors(grelt, vm);
    registerWorld(grelt, vm, host);
}

// Decides whether a script may add another entity. A machine with a ScriptManager leaves the
// decision to it; otherwise the fixed limit applies.
bool scriptMaySpawn(HSQUIRRELVM vm, const World& world) {
    const std::int32_t count = world.getEntitiesCount();
    if (ScriptManager* scripts = ScriptManager::of(vm)) return scripts->maySpawn(count);
    // The count is taken before the spawn, so with one entity less than the limit a spawn is still
    // allowed and brings the world exactly to it.
    if (count < kMaxScriptedEntities) return true;
    std::fprintf(stderr, "script: the world is full (%d entities); the spawn is refused\n", static_cast<int>(count));
    return false;
}

// Tells Sqrat about the world's objects that scripts may hold by plain pointer. It has to run
// before the world is destroyed, because it reads the processors, the camera and the parameters
// from the world itself.
void releaseScriptReferences(const World& world) {
    for (std::size_t slot = 0; slot < kBuiltinProcessorCount; ++slot) {
        Sqrat::NotifyReleased(world.builtin(static_cast<BuiltinProcessor>(slot)));
    }
    // The game's own processors reach scripts through the game's table.
    for (const auto& processor : world.gameProcessors()) Sqrat::NotifyReleased(processor.get());
    // The camera, the parameters and the world were handed out by address in registerWorld, so
    // they are reported the same way as the processors.
    Sqrat::NotifyReleased(world.getCamera().get());
    Sqrat::NotifyReleased(&world.getRenderingParams());
    Sqrat::NotifyReleased(&world);
}

}  // namespace grelt
