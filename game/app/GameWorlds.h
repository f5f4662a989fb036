#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/world/WorldBuiltins.h"
#include "squirrel.h"

namespace grelt {
class World;
}

// The game's worlds: the engine's world plus the game's own component
// processors. Every world the game makes comes from here, fresh: menus, the
// hangar and the galaxy map get the generic components ("script", "data",
// "native_code"), levels get those and the gameplay components after them.
// Game processors update in the order they were added, after physics and the
// world's time manager and before the engine's late processors, each with
// the world's game frame time.
namespace zorva {

// The world a function registered once acts on, asked at each call (null
// while there is none): the script API outlives every world it serves, so
// it is handed this rather than a world.
using WorldSource = std::function<grelt::World*()>;

// The source's world now; null while there is none, or without a source.
inline grelt::World* worldNow(const WorldSource& source) { return source ? source() : nullptr; }

// The loaders of the generic components join the engine's table, so that
// every world reads them from entity files like the engine's own components.
// A world without a component's processor skips that component, and the rest
// of the entity loads. Once at start-up, before the first world; a second call
// changes nothing.
void registerGameComponentLoaders(grelt::WorldBuiltins& builtins);

// What the game's worlds are built with beyond the generic components: the
// processors of a level world in their update order, supplied once at
// start-up by the gameplay layer (which also puts its loaders into the
// engine's table). A factory adds one processor to the world and may look up
// those added before it. The game's root owns one and installs it
// (services().worlds); tests build their own.
class GameWorlds {
public:
    using ProcessorFactory = std::function<void(grelt::World&)>;

    void addLevelProcessor(ProcessorFactory factory) { m_level.push_back(std::move(factory)); }
    const std::vector<ProcessorFactory>& levelProcessors() const { return m_level; }

private:
    std::vector<ProcessorFactory> m_level;
};

// Script, data and entity-controller processors, in this order; scripts run
// on `vm` (null: no script runs).
void addGenericProcessors(grelt::World& world, HSQUIRRELVM vm);
// The generic processors, then the level ones of `worlds`.
void addLevelProcessors(grelt::World& world, HSQUIRRELVM vm, const GameWorlds& worlds);

// On the engine's current world, each replacing the world before it with a
// fresh one (nothing of the old world survives), scripts running on the
// engine's machine:
// a world with the generic processors (the world made, which the engine
// owns until the next one replaces it);
grelt::World& createGenericWorld();
// the same, filled from a loaded ".world" description (false when it is
// missing or bad; the processors stay either way);
bool loadGenericWorld(const std::string& worldPath);
// a level world, with the level processors of the installed
// services().worlds (only the generic ones without);
grelt::World& createLevelWorld();
// the same, filled from its ".world" description.
bool loadLevelWorld(const std::string& worldPath);

} // namespace zorva
