#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/NonCopyable.h"

namespace zorva {

// The level's flying debris: small meshes with rigid bodies that spin and
// fly apart, collide with nothing and vanish after a few seconds. Ship
// visuals, dying sequences and the mining process spawn it through
// DebrisMgr(); the level's visual environment owns the one of a level and
// ages it once a frame. Main thread only.
class IDebrisManager : public grelt::NonCopyable {
public:
    virtual ~IDebrisManager() = default;

    // Ages every piece by the frame time and removes those whose time is up.
    virtual void update(float frameTime) = 0;
    // Pieces of a broken fighter flying outward from the position; size is
    // the ship's scale (at most 2.5 counts), count below 1 makes none.
    virtual void spawnFighterDebris(const glm::vec3& position, float size, int count) = 0;
    // The same pieces thrown mainly along a unit direction, and faster.
    virtual void spawnFighterDebrisDirected(const glm::vec3& position, float size, int count,
                                            const glm::vec3& direction) = 0;
    // 50 pieces bursting from inside the entity's mesh.
    virtual void spawnEntityDebris(grelt::Entity entity, float scaleFactor, float speedFactor, float spinFactor,
                                   float lifetime) = 0;
    // 50 pieces bursting from a point.
    virtual void spawnDebris(const glm::vec3& position, float scaleFactor, float speedFactor, float spinFactor,
                             float lifetime) = 0;
    // 30 to 40 chips of a hit asteroid, sized by the length of its scale.
    virtual void spawnMicroAsteroids(const glm::vec3& position, const glm::vec3& scale) = 0;
};

// Spawns nothing: the debris of a world without a level, and of a level on a
// device that shows none.
class NullDebrisManager : public IDebrisManager {
public:
    void update(float) override {}
    void spawnFighterDebris(const glm::vec3&, float, int) override {}
    void spawnFighterDebrisDirected(const glm::vec3&, float, int, const glm::vec3&) override {}
    void spawnEntityDebris(grelt::Entity, float, float, float, float) override {}
    void spawnDebris(const glm::vec3&, float, float, float, float) override {}
    void spawnMicroAsteroids(const glm::vec3&, const glm::vec3&) override {}
};

} // namespace zorva
