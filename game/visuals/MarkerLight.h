#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"

namespace grelt {
class World;
}

namespace zorva {

// The glow the marker lights blink with.
inline constexpr const char* kMarkerLightGlow = "data/textures/vfx_atlas/ship_effects/Glow.texture";

// Gives the entity a blinking light at its origin: a particle system built in
// code whose one particle lives one period, flashes up and fades in the first
// fifth of its life and stays dark for the rest, in the colour (components 0
// to 1), drawn as a glow quad over everything. Nothing when the glow texture
// is not loaded or the world has no particles. The light goes with the
// entity's particle component.
void createMarkerLight(grelt::World& world, grelt::Entity entity, const glm::vec3& colour, float periodSeconds);

} // namespace zorva
