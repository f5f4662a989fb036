#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

namespace grelt {
class World;
}

namespace zorva {

struct ExplosionBuilder;

// The level's loose debris. The null manager spawns nothing.
class IDebrisManager {
public:
    virtual ~IDebrisManager() = default;
    // Short-lived micro-asteroid debris at a world position, at the scale of
    // the asteroid it came from.
    virtual void spawnMicroAsteroids(const glm::vec3& position, const glm::vec3& scale) = 0;
};

// The level's explosion effects.
class ExplosionManager {
public:
    virtual ~ExplosionManager() = default;
    // A short glow flash at a world position.
    virtual void makeGlow(const glm::vec3& position) = 0;
    // An explosion as the builder says (effect, place, scale, sound, glow);
    // its effect entity, or the null entity when none was made.
    virtual grelt::Entity makeExplosion(const ExplosionBuilder& explosion) = 0;
};

// The visual environment of a level (debris, explosions, flares), made by
// the visuals and handed to the level world's visual component processor by
// the level scene. The simulation reaches its effect services only through
// DebrisMgr() and ExplMgr().
class LevelVisualEnvironment {
public:
    virtual ~LevelVisualEnvironment() = default;
    virtual IDebrisManager& debrisManager() = 0;
    virtual ExplosionManager& explosionManager() = 0;
};

// A level world's managers, through the environment its visual component
// processor holds; managers that do nothing when the world has no level
// environment. Main thread only.
IDebrisManager& DebrisMgr(const grelt::World& world);
ExplosionManager& ExplMgr(const grelt::World& world);

} // namespace zorva
