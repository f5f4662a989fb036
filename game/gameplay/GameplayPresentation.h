#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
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
// missile or a probe, one-shot sounds and particle effects. The in-level visuals fill one at start-up; every level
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
    // Plays a sound event once; at a world position, or everywhere for null.
    using Sound = std::function<void(const std::string& event, const glm::vec3* position)>;
    // Gives the entity a particle effect (a loaded ".vfx").
    using Effect = std::function<void(grelt::World& world, grelt::Entity entity, grelt::Id effect)>;
    // A new ray of crossed quads of the material along the root's local Z,
    // length long in that many segments, tinted with the colour; the
    // caller owns the root.
    using QuadRays = std::function<grelt::Entity(grelt::World& world, grelt::Id materialLib, grelt::Id material,
                                                 const glm::vec4& colour, int segments, float length)>;

    VisualsFactory visuals;
    LaserBeam::Factory laserBeams;
    ProjectileRenderers projectileRenderers;
    Trails trails;
    Sound sound;
    Effect effect;
    QuadRays quadRays;
};

// What gameplay code calls: the parts of the world's presentation
// (presentationOf), each doing nothing when the world's presentation has no
// such part.
void playSound(const grelt::World& world, const std::string& event);
void playSound3D(const grelt::World& world, const std::string& event, const glm::vec3& position);
void showEffect(grelt::World& world, grelt::Entity entity, grelt::Id effect);

} // namespace zorva
