/*
 * Puts the game's native classes into the script table zorva, so scripts can act on the level, its
 * UI, entities, camera and inventory. registerScriptClasses at the end is the one entry point; it
 * runs the groups of bindings in turn, and a group builds a Sqrat class, gives it methods or
 * fields and binds it into the table. Calls that need a world keep a copy of the WorldSource and
 * resolve it through worldNow when the script calls, so a change of world needs no new
 * registration. Without a world they return null or the null entity, or do nothing.
 */
#include "game/scripting/ScriptClasses.h"

#include <memory>
#include <string>
#include <utility>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/scene/Camera.h"
#include "engine/script/ScriptApi.h"
#include "engine/world/World.h"
#include "game/ai/AiScriptApi.h"
#include "game/database/CatalogScriptApi.h"
#include "game/database/Inventory.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "game/mission/DeathStarRayCreationParams.h"
#include "game/mission/FreehuntRespawnParams.h"
#include "game/mission/LevelEntitiesFactory.h"
#include "game/mission/LevelEntitiesHelpers.h"
#include "game/level/LevelScene.h"
#include "game/mission/ObstacleCreationParams.h"
#include "game/level/ScriptedCinematic.h"
#include "game/ui/level/HudInfoManager.h"
#include "game/ui/level/LevelHud.h"
#include "game/ui/level/LevelUi.h"
#include "game/visuals/CameraShaker.h"
#include "game/visuals/PlayerShipCamera.h"
#include "game/visuals/VisualsScriptApi.h"
#include "sqrat.h"
#include "tb/TBWidget.h"

namespace zorva::scripting {
namespace {

// The processor of the world the scripts act on now; null without one.
template <class P>
P* processorNow(const WorldSource& source) {
    // The world is looked up afresh on each call. A getter registered once therefore follows the
    // change from one level to the next, and no processor pointer is held on the C++ side between
    // calls.
    grelt::World* world = worldNow(source);
    return world != nullptr ? world->findProcessor<P>() : nullptr;
}

// Binds types whose instances scripts hold as values, along with the AI handle classes. The source
// is passed on because those handles depend on the current world.
void registerValueClasses(Sqrat::Table& zorva, const WorldSource& source) {
    HSQUIRRELVM vm = zorva.GetVM();
    // Var ties a script member to the C++ field itself, so a script's assignment to respawnTime
    // writes straight into the struct. The quoted names are what scripts use; changing one breaks
    // the scripts that mention it, while the C++ field can be renamed freely.
    Sqrat::Class<FreehuntRespawnParams> respawn(vm, "FreehuntRespawnParams");
    respawn.Var("respawnPosition", &FreehuntRespawnParams::respawnPosition)
        .Var("respawnOrientation", &FreehuntRespawnParams::respawnOrientation)
        .Var("respawnTime", &FreehuntRespawnParams::respawnTime);
    // The Sqrat::Class object is a local that goes away with this function. Bind stores the
    // Squirrel class in the table, and the table's reference keeps it alive afterwards.
    zorva.Bind("FreehuntRespawnParams", respawn);

    registerAiHandleClasses(vm, source);

    // Scripts construct this one themselves, with three floats. The shaker then belongs to the
    // script object and is deleted when Squirrel releases that object.
    Sqrat::Class<CameraShaker> shaker(vm, "CameraShaker");
    // The script's vector and quaternion change in place.
    shaker.Ctor<float, float, float>().Func(
        "calculateShake", [](CameraShaker& s, float dt, glm::vec3& position, glm::quat& orientation) {
            s.calculateShake(dt, position, orientation);
        });
    zorva.Bind("CameraShaker", shaker);
}

// Shared by updateObjectiveText and setObjectiveTextSkinBg. The same string argument is either the
// label to show or the name of a skin, chosen by asSkin. With no info manager or no objective
// widget the call is dropped without a script error.
void objectivePanelText(LevelUi& ui, const std::string& text, bool asSkin) {
    HudInfoManager* info = ui.getInfo();
    tb::TBWidget* objective = info != nullptr ? info->objectiveText() : nullptr;
    if (objective == nullptr) return;
    if (asSkin) {
        // TBID turns the name into a hashed id, and the skin is looked up by that id, so the
        // string has to match the skin's name exactly.
        objective->SetSkinBg(tb::TBID(text.c_str()));
    } else {
        objective->SetText(text.c_str());
    }
}

// Binds the handles to a running level. Both classes use NoConstructor: scripts can only use a
// LevelUi or LevelScene that C++ hands them, never create one.
void registerLevelHandles(Sqrat::Table& zorva) {
    HSQUIRRELVM vm = zorva.GetVM();
    Sqrat::Class<LevelUi, Sqrat::NoConstructor<LevelUi>> ui(vm, "LevelUi");
    // The methods that go through the info manager or the HUD fetch it on each call and test it
    // for null, because the LevelUi can be there without them. A call that finds none is ignored,
    // so scripts need no check of their own.
    ui.Func("newObjective",
            [](LevelUi& u, const std::string& centre, const std::string& text) {
                if (HudInfoManager* info = u.getInfo()) info->newObjective(centre.c_str(), text.c_str());
            })
        .Func("objectiveCompleteAndNewObjective",
              [](LevelUi& u, const std::string& centre, const std::string& text) {
                  if (HudInfoManager* info = u.getInfo()) {
                      info->objectiveCompleteAndNewObjective(centre.c_str(), text.c_str());
                  }
              })
        .Func("objectiveComplete",
              [](LevelUi& u) {
                  HudInfoManager* info = u.getInfo();
                  // Unlike the two calls above, this one does nothing while isWarning() is true,
                  // so a warning on screen is not replaced and its queue stays intact. A script
                  // whose call falls in that time gets no sign of it and must call again if it
                  // still wants the message.
                  if (info == nullptr || info->isWarning()) return;
                  // The queue is emptied before the completion is announced, so messages still
                  // waiting are discarded. Swapping the two lines would also discard whatever the
                  // announcement itself might put in the queue.
                  info->clearQueue();
                  info->objectiveComplete();
              })
        .Func("updateObjectiveText", [](LevelUi& u, const std::string& text) { objectivePanelText(u, text, false); })
        .Func("newGeneralInfo",
              [](LevelUi& u, const std::string& text, float duration) {
                  if (HudInfoManager* info = u.getInfo()) {
                      // TBStr makes its own copy of the characters, so the message does not depend
                      // on the script's string, which is only good for this call. The default TBID
                      // names no particular id.
                      info->newGeneralInfo(tb::TBStr(text.c_str()), duration, tb::TBID(), 800.0f);
                  }
              })
        .Func("newGeneralInfoQueued",
              [](LevelUi& u, const std::string& text, float duration) {
                  // This goes through enqueueGeneralInfo, whereas newGeneralInfo above hands its
                  // message over directly. Only the text and the duration can be chosen here.
                  if (HudInfoManager* info = u.getInfo()) info->enqueueGeneralInfo(tb::TBStr(text.c_str()), duration);
              })
        .Func("getInfoQueueSize",
              [](LevelUi& u) -> SQInteger {
                  HudInfoManager* info = u.getInfo();
                  // Zero stands both for an empty queue and for a missing info manager, so a
                  // script that waits for zero also gets past the wait when there is no manager.
                  // The cast gives Squirrel its own integer type.
                  return info != nullptr ? static_cast<SQInteger>(info->getQueueSize()) : 0;
              })
        .Func("setFreeHuntMode",
              [](LevelUi& u) {
                  if (LevelHud* hud = u.getHud()) hud->setFreeHuntMode();
              })
        .Func("setFreeHuntTimerText",
              [](LevelUi& u, const std::string& text) {
                  if (LevelHud* hud = u.getHud()) hud->setFreeHuntTimerText(text.c_str());
              })
        .Func("showNewEliteEnemyWidget", [](LevelUi& u, grelt::Entity entity) { u.showNewEliteEnemyWidget(entity); })
        .Func("setObjectiveTextSkinBg",
              [](LevelUi& u, const std::string& skin) { objectivePanelText(u, skin, true); });
    zorva.Bind("LevelUi", ui);

    Sqrat::Class<LevelScene, Sqrat::NoConstructor<LevelScene>> scene(vm, "LevelScene");
    scene.Func("getUi", [](LevelScene& s) { return s.getUi(); })
        .Func("playScriptCinematic",
              [](LevelScene& s, const Sqrat::Object& table) {
                  // The cinematic is built from the script's table and the scene's own world, not
                  // from worldNow, so it stays with the scene it was started on. The unique_ptr
                  // passes ownership into playScriptCinematic. The cinematic also receives a plain
                  // pointer back to the scene, which must therefore outlive it.
                  s.playScriptCinematic(std::make_unique<ScriptedCinematic>(s.getWorld(), table, &s));
              })
        .Func("enableControls", [](LevelScene& s, bool enabled) { s.enableControls(enabled); })
        .Func("setUiVisible", [](LevelScene& s, bool visible) { s.setUiVisible(visible); })
        .Func("getMissionId", [](LevelScene& s) { return s.getMissionId(); });
    zorva.Bind("LevelScene", scene);
}

// A factory's call on the world the scripts act on at the moment of the
// call: nothing made (the null entity) while there is none, or while it
// holds as many entities as scripts may fill it with.
template <class... Params, class... Args>
grelt::Entity makeNow(const WorldSource& source, grelt::Entity (*make)(grelt::World&, Params...), Args&&... args) {
    // Params is deduced from the factory method's signature and Args from the call. Keeping them
    // as separate packs lets an argument convert to the declared parameter type instead of having
    // to match it exactly. A method fits here only if it can be passed as a plain function pointer
    // that takes grelt::World& first and returns grelt::Entity.
    grelt::World* world = worldNow(source);
    // The null test has to come first, since scriptMaySpawn receives *world. The spawn limit is
    // asked of Sqrat's default machine, so DefaultVM must be set to the machine that runs the
    // scripts. Both tests precede make, so a refused call leaves the world as it was.
    if (world == nullptr || !grelt::scriptMaySpawn(Sqrat::DefaultVM::Get(), *world)) return grelt::Entity();
    return make(*world, std::forward<Args>(args)...);
}

// The lambdas capture source by value because they live on in the script machine long after this
// function's reference parameter has ended. Capturing it by reference would leave them dangling.
void registerFactory(Sqrat::Table& zorva, const WorldSource& source) {
    HSQUIRRELVM vm = zorva.GetVM();
    using Factory = LevelEntitiesFactory;
    // Scripts get no instance of this class. StaticFunc puts the functions on the class itself, so
    // a script writes zorva.LevelEntitiesFactory.newIntel(path, at).
    Sqrat::Class<Factory, Sqrat::NoConstructor<Factory>> factory(vm, "LevelEntitiesFactory");
    factory
        .StaticFunc("newAsteroid",
                    [source](const ObstacleCreationParams& p) { return makeNow(source, &Factory::newAsteroid, p); })
        .StaticFunc("newNpcShip",
                    [source](const std::string& path, const glm::vec3& at, const glm::vec3& euler) {
                        // The pointer from path.c_str() is good only until this lambda returns, so
                        // a factory method that needs the path later must copy it. The same holds
                        // for the other string arguments in this class.
                        return makeNow(source, &Factory::newNpcShip, path.c_str(), at, euler);
                    })
        .StaticFunc("newSpaceStation",
                    [source](const glm::vec3& at, float scale, const std::string& mesh) {
                        return makeNow(source, &Factory::newSpaceStation, at, scale, mesh.c_str());
                    })
        .StaticFunc("newPowerup",
                    [source](const PowerupCreationParams& p) { return makeNow(source, &Factory::newPowerup, p); })
        .StaticFunc("newDeathStarRay",
                    [source](const DeathStarRayCreationParams& p) {
                        return makeNow(source, &Factory::newDeathStarRay, p);
                    })
        .StaticFunc("newBeacon",
                    [source](const std::string& path, const glm::vec3& at, float hp, grelt::Id tag) {
                        return makeNow(source, &Factory::newBeacon, path.c_str(), at, hp, tag);
                    })
        .StaticFunc("newIntel",
                    [source](const std::string& path, const glm::vec3& at) {
                        return makeNow(source, &Factory::newIntel, path.c_str(), at);
                    })
        .StaticFunc("newMiningPortal",
                    [source](const glm::vec3& at, float scale) {
                        return makeNow(source, &Factory::newMiningPortal, at, scale);
                    })
        .StaticFunc("newFreeHuntPortal",
                    [source](const glm::vec3& at, float scale) {
                        return makeNow(source, &Factory::newFreeHuntPortal, at, scale);
                    })
        .StaticFunc("newFreeHuntPortalWOTag",
                    [source](const glm::vec3& at, float scale) {
                        return makeNow(source, &Factory::newFreeHuntPortalWOTag, at, scale);
                    })
        .StaticFunc("newExplorationShipPart",
                    [source](const std::string& path, const glm::vec3& at, const std::string& item, SQInteger index) {
                        // SQInteger can be 64 bits wide, depending on how Squirrel is built, while
                        // the factory takes an int. The index a script passes must fit in an int
                        // to arrive unchanged.
                        return makeNow(source, &Factory::newExplorationShipPart, path.c_str(), at, item.c_str(),
                                       static_cast<int>(index));
                    });
    zorva.Bind("LevelEntitiesFactory", factory);

    using Helpers = LevelEntitiesHelpers;
    Sqrat::Class<Helpers, Sqrat::NoConstructor<Helpers>> helpers(vm, "LevelEntitiesHelpers");
    helpers
        .StaticFunc("animateNpcFromSimplePortal",
                    [source](grelt::Entity npc) {
                        // The helpers return nothing and work on an npc the script already has, so
                        // they test for a world themselves instead of going through makeNow.
                        // Without a world the call has no effect.
                        if (grelt::World* world = worldNow(source)) {
                            Helpers::animateNpcFromSimplePortal(*world, npc);
                        }
                    })
        .StaticFunc("addLootToNpc", [source](grelt::Entity npc, Sqrat::Object list) {
            if (grelt::World* world = worldNow(source)) Helpers::addLootToNpc(*world, npc, list);
        });
    zorva.Bind("LevelEntitiesHelpers", helpers);
}

// Binds four processors in the same pattern: a class without a constructor, then a getter function
// in zorva itself. The getter is the way to an instance, and it returns null when the current
// world has no such processor, so scripts should test the result before calling methods on it.
void registerProcessors(Sqrat::Table& zorva, const WorldSource& source) {
    HSQUIRRELVM vm = zorva.GetVM();
    using Movement = ShipMovementComponentProcessor;
    Sqrat::Class<Movement, Sqrat::NoConstructor<Movement>> movement(vm, "ShipMovementComponentProcessor");
    // Vectors are passed as three separate floats in the impulse and torque calls and joined here:
    // applyImpulse(e, 0, 0, 5) reaches the processor as glm::vec3(0, 0, 5). getLinearVelocity, by
    // contrast, returns its result as one value.
    movement.Func("setThrust", [](Movement& m, grelt::Entity e, float v) { m.setThrust(e, v); })
        .Func("setMaxSpeed", [](Movement& m, grelt::Entity e, float v) { m.setMaxSpeed(e, v); })
        .Func("getThrust", [](Movement& m, grelt::Entity e) { return m.getThrust(e); })
        .Func("getMaxSpeed", [](Movement& m, grelt::Entity e) { return m.getMaxSpeed(e); })
        .Func("getLinearVelocity", [](Movement& m, grelt::Entity e) { return m.getLinearVelocity(e); })
        .Func("setUpdateDisabled", [](Movement& m, grelt::Entity e, bool off) { m.setUpdateDisabled(e, off); })
        .Func("applyImpulse",
              [](Movement& m, grelt::Entity e, float x, float y, float z) { m.applyImpulse(e, glm::vec3(x, y, z)); })
        .Func("applyLocalTorque",
              [](Movement& m, grelt::Entity e, float x, float y, float z) { m.applyLocalTorque(e, glm::vec3(x, y, z)); })
        .Func("applyWorldTorque",
              [](Movement& m, grelt::Entity e, float x, float y, float z) { m.applyWorldTorque(e, glm::vec3(x, y, z)); })
        .Func("applyLocalTorqueImpulse", [](Movement& m, grelt::Entity e, float x, float y, float z) {
            m.applyLocalTorqueImpulse(e, glm::vec3(x, y, z));
        });
    zorva.Bind("ShipMovementComponentProcessor", movement);
    zorva.Func("getShipMovementProcessor", [source] { return processorNow<Movement>(source); });

    using Weapons = WeaponComponentProcessor;
    Sqrat::Class<Weapons, Sqrat::NoConstructor<Weapons>> weapons(vm, "WeaponComponentProcessor");
    weapons.Func("fire", [](Weapons& w, grelt::Entity e, const glm::vec3& direction) { w.fire(e, direction); });
    zorva.Bind("WeaponComponentProcessor", weapons);
    zorva.Func("getWeaponComponentProcessor", [source] { return processorNow<Weapons>(source); });

    using Health = HealthComponentProcessor;
    Sqrat::Class<Health, Sqrat::NoConstructor<Health>> health(vm, "HealthComponentProcessor");
    // getHealthLeftPercent below is a second script name for this same call, so both give the same
    // number. A change to getHealthPercent reaches scripts under either name.
    health.Func("getHealthPercent", [](Health& h, grelt::Entity e) { return h.getHealthPercent(e); })
        .Func("setGodMode", [](Health& h, grelt::Entity e, bool on) { h.setGodMode(e, on); })
        .Func("getHealthLeftPercent", [](Health& h, grelt::Entity e) { return h.getHealthPercent(e); })
        .Func("applyCriticalDamage", [](Health& h, grelt::Entity e) { h.applyCriticalDamage(e); })
        .Func("add", [](Health& h, grelt::Entity e, float amount) { h.add(e, amount); })
        .Func("has", [](Health& h, grelt::Entity e) { return h.has(e); });
    zorva.Bind("HealthComponentProcessor", health);
    zorva.Func("getHealthComponentProcessor", [source] { return processorNow<Health>(source); });

    using Ai = AIComponentProcessor;
    Sqrat::Class<Ai, Sqrat::NoConstructor<Ai>> ai(vm, "AIComponentProcessor");
    // sendEvent takes only an event name, while sendEvent2 also names the entity it concerns. They
    // are two script functions with different arguments, not versions of one.
    ai.Func("setActive", [](Ai& a, grelt::Entity e, bool on) { a.setActive(e, on); })
        .Func("setTarget", [](Ai& a, grelt::Entity e, grelt::Entity target) { a.setTarget(e, target); })
        .Func("setTargetsTag", [](Ai& a, grelt::Entity e, grelt::Id tag) { a.setTargetsTag(e, tag); })
        .Func("wasDamagedByPlayer", [](Ai& a, grelt::Entity e) { return a.wasDamagedByPlayer(e); })
        .Func("has", [](Ai& a, grelt::Entity e) { return a.has(e); })
        .Func("sendEvent", [](Ai& a, const std::string& event) { a.sendEvent(event); })
        .Func("sendEvent2", [](Ai& a, grelt::Entity e, const std::string& event) { a.sendEvent2(e, event); });
    zorva.Bind("AIComponentProcessor", ai);
    zorva.Func("getAIComponentProcessor", [source] { return processorNow<Ai>(source); });
}

// Binds the parameter blocks for newAsteroid and newPowerup. A script creates one with no
// arguments, sets fields and passes it to the factory; a field it leaves alone keeps what the C++
// default constructor gave it.
void registerCreationParams(Sqrat::Table& zorva) {
    HSQUIRRELVM vm = zorva.GetVM();
    Sqrat::Class<ObstacleCreationParams> obstacle(vm, "ObstacleCreationParams");
    obstacle.Ctor<>()
        .Var("meshPath", &ObstacleCreationParams::meshPath)
        .Var("pos", &ObstacleCreationParams::pos)
        .Var("scale", &ObstacleCreationParams::scale)
        .Var("hasPhysics", &ObstacleCreationParams::hasPhysics)
        .Var("torqueMagn", &ObstacleCreationParams::torqueMagn)
        .Var("miningData", &ObstacleCreationParams::miningData);
    zorva.Bind("ObstacleCreationParams", obstacle);

    Sqrat::Class<PowerupCreationParams> powerup(vm, "PowerupCreationParams");
    powerup.Ctor<>()
        .Var("entityPath", &PowerupCreationParams::entityPath)
        .Var("pos", &PowerupCreationParams::pos)
        .Var("health", &PowerupCreationParams::health)
        .Var("itemId", &PowerupCreationParams::itemId)
        .Var("maxLifeTime", &PowerupCreationParams::maxLifeTime);
    zorva.Bind("PowerupCreationParams", powerup);
}

void registerCameraAndInventory(Sqrat::Table& zorva) {
    HSQUIRRELVM vm = zorva.GetVM();
    // DerivedClass makes the methods bound for grelt::Camera available on this class too. Sqrat
    // needs the base class to be bound in the same machine before this line runs, so the engine's
    // classes must come first.
    Sqrat::DerivedClass<PlayerShipCamera, grelt::Camera, Sqrat::NoConstructor<PlayerShipCamera>> camera(
        vm, "PlayerShipCamera");
    camera.Func("setEnabled", [](PlayerShipCamera& c, bool on) { c.setEnabled(on); })
        .Func("updatePositionAndOrientation", [](PlayerShipCamera& c) { c.updatePositionAndOrientation(); })
        .Func("setFlybyMode", [](PlayerShipCamera& c, bool on) { c.setFlybyMode(on); });
    zorva.Bind("PlayerShipCamera", camera);

    Sqrat::Class<Inventory> inventory(vm, "Inventory");
    inventory.Func("addItem", [](Inventory& i, grelt::Id item, SQInteger count) {
                 // Where SQInteger has 64 bits, the cast keeps only the low 32: a count of
                 // 4294967297 would arrive as 1. Counts have to stay within the int32 range, here
                 // and in removeItem.
                 i.addItem(item, static_cast<std::int32_t>(count));
             })
        .Func("removeItem",
              [](Inventory& i, grelt::Id item, SQInteger count) { i.removeItem(item, static_cast<std::int32_t>(count)); })
        .Func("removeAllItems", [](Inventory& i, grelt::Id item) { i.removeAllItems(item); });
    zorva.Bind("Inventory", inventory);
}

// The parameter block for newDeathStarRay, used like the ones in registerCreationParams: construct
// it empty, set the fields, pass it on.
void registerDeathStarRayParams(Sqrat::Table& zorva) {
    Sqrat::Class<DeathStarRayCreationParams> ray(zorva.GetVM(), "DeathStarRayCreationParams");
    ray.Ctor<>()
        .Var("len", &DeathStarRayCreationParams::len)
        .Var("xSize", &DeathStarRayCreationParams::xSize)
        .Var("ySize", &DeathStarRayCreationParams::ySize)
        .Var("initialPos", &DeathStarRayCreationParams::initialPos)
        .Var("initialOrient", &DeathStarRayCreationParams::initialOrient)
        .Var("partsCount", &DeathStarRayCreationParams::partsCount)
        .Var("uvShiftForce", &DeathStarRayCreationParams::uvShiftForce)
        .Var("xTextureScale", &DeathStarRayCreationParams::xTextureScale)
        .Var("mtlLib", &DeathStarRayCreationParams::mtlLib)
        .Var("mtlName", &DeathStarRayCreationParams::mtlName);
    zorva.Bind("DeathStarRayCreationParams", ray);
}

} // namespace

// The factory is bound before the parameter classes its functions take. That works because the
// functions are first called when a script runs, and by then the whole list below has been
// registered. The lambdas in this code copy world, so they do not rely on the caller's object
// afterwards.
void registerScriptClasses(Sqrat::Table& zorva, const WorldSource& world) {
    registerExplosionClasses(zorva);
    registerValueClasses(zorva, world);
    registerLevelHandles(zorva);
    registerFactory(zorva, world);
    registerProcessors(zorva, world);
    registerCreationParams(zorva);
    registerCameraAndInventory(zorva);
    registerTrailsClass(zorva);
    registerDeathStarRayParams(zorva);
}

} // namespace zorva::scripting
