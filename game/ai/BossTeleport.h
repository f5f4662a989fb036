#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

namespace grelt {
class World;
}

namespace zorva {

// How a boss leaves one place for another: a large glow and a portal flash
// where it was, each removed with its children once its particle system
// has run its course, and its rigid body set down on a sphere around the
// world origin without any change of velocity. The boss levels are built
// around the origin for this.
class BossTeleport {
public:
    static constexpr const char* kGlowEffect = "data/vfx/expl_glow.vfx";
    static constexpr float kGlowScale = 200.0f;
    static constexpr float kPortalScale = 7.5f;

    // The glow and the portal flash at the place (the flash only where the
    // level's helpers are installed); removal timers on the world's time
    // manager. The glow and the portal flash, null where none was made.
    struct Flashes {
        grelt::Entity glow;
        grelt::Entity portal;
    };
    static Flashes departFrom(grelt::World& world, const glm::vec3& position);

    // The body of the ship to `radius` times a fresh random unit vector;
    // a ship without a body stays where it is.
    static void moveAroundOrigin(grelt::World& world, grelt::Entity ship, float radius);
};

} // namespace zorva
