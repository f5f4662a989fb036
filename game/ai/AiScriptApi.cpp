/*
 * Binds turrets, turret controllers and cargo ships into the script table as handles that look
 * their object up again at each call. A lookup goes from the WorldSource to the current world, to
 * a component processor and then to the object; a null on the way becomes a no-op or an empty
 * result in the bound function. ScriptTurret also covers a turret that a script built, which is
 * owned through a shared Built and guarded by the world's life token.
 */
#include "game/ai/AiScriptApi.h"

#include "engine/core/Entity.h"
#include "engine/world/World.h"
#include <memory>
#include <stdexcept>
#include <string>

#include <glm/vec3.hpp>

#include "game/ai/AICargoShip.h"
#include "game/ai/DroneLaunch.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/database/CatalogScriptApi.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ColonialTurret.h"
#include "game/gameplay/TurretController.h"
#include "sqrat.h"

namespace zorva {

namespace {

struct CargoShipHandle {
    grelt::Entity ship;
};

struct TurretControllerHandle {
    grelt::Entity entity;
};

AICargoShip* cargoShipOf(const WorldSource& source, grelt::Entity ship) {
    grelt::World* world = worldNow(source);
    auto* ai = world != nullptr ? world->findProcessor<AIComponentProcessor>() : nullptr;
    IAIAgentBehaviour* behaviour = ai != nullptr && world->alive(ship) ? ai->getBehaviour(ship) : nullptr;
    // The type name must match exactly, so a behaviour derived from AICargoShip under its own name
    // is turned away before the cast.
    if (behaviour == nullptr || behaviour->getTypeInfo().getName() != AICargoShip::MyTypeInfo.getName()) {
        return nullptr;
    }
    return dynamic_cast<AICargoShip*>(behaviour);
}

// Looks the controller up by its type name; a dead entity skips the processor altogether and gives
// null.
TurretController* turretControllerOf(const WorldSource& source, grelt::Entity entity) {
    grelt::World* world = worldNow(source);
    const auto* controllers =
        world != nullptr && world->alive(entity) ? world->findProcessor<EntityControllerComponentProcessor>() : nullptr;
    return controllers != nullptr ? controllers->getTurretController(entity, TurretController::MyTypeInfo.getName())
                                  : nullptr;
}

// A script's ColonialTurret: one the script built, owned here and tied to
// the world it stands in, or the turret of an entity's controller, found
// again on every call. Either way a turret whose world, entity or controller
// is gone is no turret: calls on it do nothing.
class ScriptTurret {
public:
    // Builds a turret at the placement entity in the world the script API
    // serves at the call (null: none), from a description file that must lie
    // in the data tree.
    ScriptTurret(grelt::World* world, grelt::Entity placement, const std::string& descriptionPath) {
        // In this order a bad path is reported even when there is no world, and alive is asked
        // only of a world that exists.
        if (!isDataTreePath(descriptionPath)) {
            throw std::runtime_error("ColonialTurret: \"" + descriptionPath + "\" is outside the data tree");
        }
        if (world == nullptr) {
            throw std::runtime_error("ColonialTurret: no world to build the turret in");
        }
        if (!world->alive(placement)) {
            throw std::runtime_error("ColonialTurret: the turret's entity is gone");
        }
        auto built = std::make_shared<Built>();
        // The engine kills this token when it tears the world down, before
        // the world is deleted.
        built->world = Sqrat::detail::TokenOf(world);
        // The token is already set when the turret is built: should this constructor throw, ~Built
        // runs with a null turret and skips forgetWorld.
        built->turret = std::make_unique<ColonialTurret>(*world, placement, descriptionPath);
        m_built = std::move(built);
    }

    static ScriptTurret ofController(const WorldSource& source, grelt::Entity entity) {
        return ScriptTurret(source, entity);
    }

    // Null when the turret is gone.
    ColonialTurret* get() const {
        // m_built tells the two kinds apart: when set, the token decides whether the turret is
        // still handed out; when empty, the controller is looked up afresh.
        if (m_built) {
            return m_built->world->alive ? m_built->turret.get() : nullptr;
        }
        TurretController* controller = turretControllerOf(m_source, m_controller);
        return controller != nullptr ? controller->getTurret() : nullptr;
    }

private:
    ScriptTurret(const WorldSource& source, grelt::Entity controller) : m_source(source), m_controller(controller) {}

    struct Built {
        std::shared_ptr<Sqrat::LifeToken> world;
        std::unique_ptr<ColonialTurret> turret;
        // A turret outliving its world must not reach back into it.
        ~Built() {
            // The destructor body runs before the members are destroyed, so the turret has been
            // told to forget the dead world by the time its own destructor starts.
            if (turret && !world->alive) {
                turret->forgetWorld();
            }
        }
    };

    // Shared, so that copies of a handle name one turret, which goes when the last copy does.
    std::shared_ptr<Built> m_built;
    WorldSource m_source;
    grelt::Entity m_controller;
};

template <class Handle>
Sqrat::Object handleObject(HSQUIRRELVM vm, const Handle& handle) {
    // The copy is pushed on the VM stack and popped straight into the object, so the stack ends at
    // the height it had.
    Sqrat::PushInstanceCopy(vm, handle);
    return Sqrat::PopObject(vm);
}

} // namespace

void registerAiHandleClasses(HSQUIRRELVM vm, const WorldSource& source) {
    Sqrat::Table zorva = zorvaScriptTable(vm);

    Sqrat::Class<ScriptTurret, Sqrat::NoCopy<ScriptTurret>> colonial(vm, "ColonialTurret");
    colonial
        .CtorWith<grelt::Entity, std::string>([source](grelt::Entity placement, const std::string& path) {
            // The source is captured by value and asked here, so the turret stands in the world
            // that is current at construction, not at registration.
            return std::make_unique<ScriptTurret>(worldNow(source), placement, path);
        })
        .Func("onUpdate",
              [](ScriptTurret& handle, float dt) {
                  if (ColonialTurret* gun = handle.get()) gun->onUpdate(dt);
              })
        .Func("setTarget",
              [](ScriptTurret& handle, grelt::Entity target) {
                  if (ColonialTurret* gun = handle.get()) gun->setTarget(target);
              })
        .Func("isAlive",
              [](ScriptTurret& handle) {
                  const ColonialTurret* gun = handle.get();
                  return gun != nullptr && gun->isAlive();
              })
        .Func("getPosition",
              [](ScriptTurret& handle) {
                  const ColonialTurret* gun = handle.get();
                  // The origin is also what a script gets for a turret that is gone, so the
                  // position alone does not tell whether there is one.
                  return gun != nullptr ? gun->getPosition() : glm::vec3(0.0f);
              })
        .Func("setGodMode",
              [](ScriptTurret& handle, bool godMode) {
                  if (ColonialTurret* gun = handle.get()) gun->setGodMode(godMode);
              })
        .Func("getHealthProxy", [](ScriptTurret& handle) {
            const ColonialTurret* gun = handle.get();
            return gun != nullptr ? gun->getHealthProxy() : grelt::Entity();
        });
    zorva.Bind("ColonialTurret", colonial);

    Sqrat::Class<TurretControllerHandle, Sqrat::NoConstructor<TurretControllerHandle>> turret(vm,
                                                                                                "TurretController");
    turret
        .Func("getTurret",
              [vm, source](TurretControllerHandle& handle) {
                  // The controller serves only as a check here: the returned handle keeps the
                  // entity, not the turret pointer, and repeats the lookup on its own calls.
                  TurretController* controller = turretControllerOf(source, handle.entity);
                  return controller != nullptr && controller->getTurret() != nullptr
                             ? handleObject(vm, ScriptTurret::ofController(source, handle.entity))
                             : Sqrat::Object();
              })
        .Func("getEntity", [](TurretControllerHandle& handle) { return handle.entity; })
        .Func("setRotationLimits",
              [source](TurretControllerHandle& handle, float lower, float upper) {
                  if (TurretController* controller = turretControllerOf(source, handle.entity)) {
                      controller->setRotationLimits(lower, upper);
                  }
              })
        .Func("setTarget", [source](TurretControllerHandle& handle, grelt::Entity target) {
            TurretController* controller = turretControllerOf(source, handle.entity);
            // Two things may be absent, the controller and its turret; the target is set only when
            // both are there.
            if (ColonialTurret* gun = controller != nullptr ? controller->getTurret() : nullptr) {
                gun->setTarget(target);
            }
        });
    zorva.Bind("TurretController", turret);

    Sqrat::Class<CargoShipHandle, Sqrat::NoConstructor<CargoShipHandle>> cargoShip(vm, "AICargoShip");
    cargoShip.Func("setThrust", [source](CargoShipHandle& handle, float thrust) {
        if (AICargoShip* ship = cargoShipOf(source, handle.ship)) {
            ship->setThrust(thrust);
        }
    });
    zorva.Bind("AICargoShip", cargoShip);
}

// Each getter runs the same lookup the handles use and returns an empty object, null in the
// script, when it finds nothing. The handle records the entity alone, so it can still be called
// after the object is gone.
void registerAiHandleGetters(HSQUIRRELVM vm, const WorldSource& source) {
    Sqrat::Table zorva = zorvaScriptTable(vm);
    zorva.Func("GetTurretController", [vm, source](grelt::Entity entity) {
        return turretControllerOf(source, entity) != nullptr ? handleObject(vm, TurretControllerHandle{entity})
                                                     : Sqrat::Object();
    });
    zorva.Func("GetAICargoShip", [vm, source](grelt::Entity ship) {
        return cargoShipOf(source, ship) != nullptr ? handleObject(vm, CargoShipHandle{ship}) : Sqrat::Object();
    });
}

void registerAiScriptApi(HSQUIRRELVM vm, const WorldSource& world) {
    registerAiHandleClasses(vm, world);
    registerAiHandleGetters(vm, world);
}

} // namespace zorva
