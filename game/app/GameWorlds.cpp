#include "game/app/GameWorlds.h"

#include <memory>

#include "engine/controller/EngineController.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"
#include "game/app/ComponentTypes.h"
#include "game/app/CustomScriptComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/app/GameServices.h"

namespace zorva {

void registerGameComponentLoaders(grelt::WorldBuiltins& builtins) {
    builtins.addLoader(grelt::Id(component_types::kScript),
                       [] { return std::make_unique<CustomScriptComponentLoader>(); });
    builtins.addLoader(grelt::Id(component_types::kData), [] { return std::make_unique<DataComponentLoader>(); });
    builtins.addLoader(grelt::Id(component_types::kNativeCode),
                       [] { return std::make_unique<EntityControllerComponentLoader>(); });
}

void addGenericProcessors(grelt::World& world, const GameWorldServices& services) {
    world.addProcessor(std::make_unique<CustomScriptComponentProcessor>(services.vm, services.frameTime));
    world.addProcessor(std::make_unique<DataComponentProcessor>());
    world.addProcessor(std::make_unique<EntityControllerComponentProcessor>(services.frameTime));
}

void addLevelProcessors(grelt::World& world, const GameWorldServices& services, const GameWorlds& worlds) {
    addGenericProcessors(world, services);
    for (const GameWorlds::ProcessorFactory& factory : worlds.levelProcessors()) {
        if (factory) {
            factory(world);
        }
    }
}

GameWorldServices engineGameWorldServices() {
    grelt::EngineController& engine = grelt::svc();
    GameWorldServices services;
    services.vm = engine.isInitialized() ? engine.scriptManager().getVM() : nullptr;
    services.frameTime = [&engine] {
        return engine.isInitialized() ? engine.timer().getFrameDelta(grelt::Timer::Channel::Game) : 0.0f;
    };
    return services;
}

namespace {

// The loaders must be in the engine's table before the world is made: a
// world copies the table when it is built.
grelt::World& freshWorld() {
    registerGameComponentLoaders(grelt::WorldBuiltins::global());
    grelt::svc().createWorld();
    return *grelt::svc().world();
}

} // namespace

void createGenericWorld() {
    addGenericProcessors(freshWorld(), engineGameWorldServices());
}

bool loadGenericWorld(const std::string& worldPath) {
    createGenericWorld();
    return grelt::svc().loadWorld(worldPath);
}

void createLevelWorld() {
    grelt::World& world = freshWorld();
    if (const GameWorlds* worlds = services().worlds) {
        addLevelProcessors(world, engineGameWorldServices(), *worlds);
    } else {
        addGenericProcessors(world, engineGameWorldServices());
    }
}

bool loadLevelWorld(const std::string& worldPath) {
    createLevelWorld();
    return grelt::svc().loadWorld(worldPath);
}

} // namespace zorva
