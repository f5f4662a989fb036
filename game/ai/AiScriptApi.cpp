#include "game/ai/AiScriptApi.h"

#include "engine/controller/EngineController.h"
#include "engine/core/Entity.h"
#include "engine/world/World.h"
#include "game/ai/AICargoShip.h"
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

grelt::World* currentWorld() {
    const grelt::EngineController& engine = grelt::svc();
    return engine.isInitialized() ? engine.world() : nullptr;
}

AICargoShip* cargoShipOf(grelt::Entity ship) {
    grelt::World* world = currentWorld();
    auto* ai = world != nullptr ? world->findProcessor<AIComponentProcessor>() : nullptr;
    IAIAgentBehaviour* behaviour = ai != nullptr && world->alive(ship) ? ai->getBehaviour(ship) : nullptr;
    if (behaviour == nullptr || behaviour->getTypeInfo().getName() != AICargoShip::MyTypeInfo.getName()) {
        return nullptr;
    }
    return dynamic_cast<AICargoShip*>(behaviour);
}

TurretController* turretControllerOf(grelt::Entity entity) {
    grelt::World* world = currentWorld();
    const auto* controllers =
        world != nullptr && world->alive(entity) ? world->findProcessor<EntityControllerComponentProcessor>() : nullptr;
    return controllers != nullptr ? controllers->getTurretController(entity, TurretController::MyTypeInfo.getName())
                                  : nullptr;
}

template <class Handle>
Sqrat::Object handleObject(HSQUIRRELVM vm, const Handle& handle) {
    Sqrat::PushInstanceCopy(vm, handle);
    return Sqrat::PopObject(vm);
}

} // namespace

void registerAiHandleClasses(HSQUIRRELVM vm) {
    Sqrat::Table zorva = zorvaScriptTable(vm);

    Sqrat::Class<TurretControllerHandle> turret(vm, "TurretController");
    turret.Func("getEntity", [](TurretControllerHandle& handle) { return handle.entity; })
        .Func("setRotationLimits",
              [](TurretControllerHandle& handle, float lower, float upper) {
                  if (TurretController* controller = turretControllerOf(handle.entity)) {
                      controller->setRotationLimits(lower, upper);
                  }
              })
        .Func("setTarget", [](TurretControllerHandle& handle, grelt::Entity target) {
            TurretController* controller = turretControllerOf(handle.entity);
            if (ColonialTurret* gun = controller != nullptr ? controller->getTurret() : nullptr) {
                gun->setTarget(target);
            }
        });
    zorva.Bind("TurretController", turret);

    Sqrat::Class<CargoShipHandle> cargoShip(vm, "AICargoShip");
    cargoShip.Func("setThrust", [](CargoShipHandle& handle, float thrust) {
        if (AICargoShip* ship = cargoShipOf(handle.ship)) {
            ship->setThrust(thrust);
        }
    });
    zorva.Bind("AICargoShip", cargoShip);
}

void registerAiHandleGetters(HSQUIRRELVM vm) {
    Sqrat::Table zorva = zorvaScriptTable(vm);
    zorva.Func("GetTurretController", [vm](grelt::Entity entity) {
        return turretControllerOf(entity) != nullptr ? handleObject(vm, TurretControllerHandle{entity})
                                                     : Sqrat::Object();
    });
    zorva.Func("GetAICargoShip", [vm](grelt::Entity ship) {
        return cargoShipOf(ship) != nullptr ? handleObject(vm, CargoShipHandle{ship}) : Sqrat::Object();
    });
}

void registerAiScriptApi(HSQUIRRELVM vm) {
    registerAiHandleClasses(vm);
    registerAiHandleGetters(vm);
}

} // namespace zorva
