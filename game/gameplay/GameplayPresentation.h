#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Entity.h"
#include "game/gameplay/IProjectilesRender.h"
#include "game/gameplay/LaserBeam.h"
#include "game/gameplay/Visuals.h"

namespace grelt {
class World;
}

namespace zorva {

struct TrailsCreationParams;

// What the simulation asks the presentation layer to make or show: the
// visuals of an entity with a "visuals" component, the visual of a
// continuous beam, the renderers of the projectiles, the trail behind a
// missile or a probe. The in-level visuals fill one at start-up; every level
// world's visual component processor holds a copy, through which gameplay
// code reaches it (presentationOf, LaserBeam::create), and its projectile
// pool is made with it. An empty part makes or shows nothing: the simulation
// then runs unseen, as in headless tests and tools.
struct GameplayPresentation {
    // A projectile renderer of a render kind (0 quads, 1 particle systems).
    using ProjectileRenderers =
        std::function<std::unique_ptr<IProjectilesRender>(grelt::World& world, std::int32_t renderKind)>;
    // Gives the entity a trail.
    using Trails = std::function<void(grelt::World& world, grelt::Entity entity, const TrailsCreationParams& params)>;

    VisualsFactory visuals;
    LaserBeam::Factory laserBeams;
    ProjectileRenderers projectileRenderers;
    Trails trails;
};

} // namespace zorva
