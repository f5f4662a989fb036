#pragma once

namespace grelt {
class World;
}

namespace zorva {

class ExplosionManager;
class IDebrisManager;

// What the simulation sees of a level's visual environment (the visuals
// build it; the level scene hands it to the level world's visual component
// processor for its life): its effect services, reached only through
// DebrisMgr(world) and ExplMgr(world).
class ILevelVisualEnvironment {
public:
    virtual ~ILevelVisualEnvironment() = default;
    virtual IDebrisManager& debrisManager() = 0;
    virtual ExplosionManager& explosionManager() = 0;
};

// A world's managers, through the environment its visual component processor
// holds; managers that do nothing when the world has no level environment
// (menus, the hangar, a level being torn down). Main thread only.
IDebrisManager& DebrisMgr(const grelt::World& world);
ExplosionManager& ExplMgr(const grelt::World& world);

} // namespace zorva
