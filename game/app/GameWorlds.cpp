/*
 * Builds each world in a fixed order: the component loaders go into the engine's global table, the
 * engine makes the world, then the processors are added, generic ones before level ones. The load
 * variants finish all of this before reading the description, so the processors are in place when
 * its entities arrive. The engine keeps the world as its current one, and callers get only a
 * reference.
 */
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

void addGenericProcessors(grelt::World& world, HSQUIRRELVM vm) {
    world.addProcessor(std::make_unique<CustomScriptComponentProcessor>(vm, &world));
    world.addProcessor(std::make_unique<DataComponentProcessor>());
    world.addProcessor(std::make_unique<EntityControllerComponentProcessor>(&world));
}

void addLevelProcessors(grelt::World& world, HSQUIRRELVM vm, const GameWorlds& worlds) {
    addGenericProcessors(world, vm);
    for (const GameWorlds::ProcessorFactory& factory : worlds.levelProcessors()) {
        // Calling an empty std::function throws, so such an entry is skipped: factories A, empty,
        // B give the world A's processor, then B's.
        if (factory) {
            factory(world);
        }
    }
}

namespace {

// The loaders must be in the engine's table before the world is made: a
// world copies the table when it is built.
grelt::World& freshWorld() {
    // Runs for each new world, so it relies on repeated registration changing nothing.
    registerGameComponentLoaders(grelt::WorldBuiltins::global());
    grelt::svc().createWorld();
    return *grelt::svc().world();
}

HSQUIRRELVM engineVm() {
    grelt::EngineController& engine = grelt::svc();
    // An engine not yet initialised is not asked for its script manager; the null machine still
    // lets the processors be added.
    return engine.isInitialized() ? engine.scriptManager().getVM() : nullptr;
}

} // namespace

grelt::World& createGenericWorld() {
    grelt::World& world = freshWorld();
    addGenericProcessors(world, engineVm());
    return world;
}

bool loadGenericWorld(const std::string& worldPath) {
    // The reference can be dropped because loadWorld fills the engine's current world, which is
    // now this one.
    createGenericWorld();
    return grelt::svc().loadWorld(worldPath);
}

grelt::World& createLevelWorld() {
    grelt::World& world = freshWorld();
    if (const GameWorlds* worlds = services().worlds) {
        addLevelProcessors(world, engineVm(), *worlds);
    } else {
        addGenericProcessors(world, engineVm());
    }
    return world;
}

bool loadLevelWorld(const std::string& worldPath) {
    createLevelWorld();
    return grelt::svc().loadWorld(worldPath);
}

} // namespace zorva
