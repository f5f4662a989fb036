#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/app/LoopingSound.h"
#include "game/gameplay/IProjectilesRender.h"
#include "game/gameplay/LaserBeam.h"
#include "game/gameplay/Visuals.h"

namespace grelt {
class World;
}

namespace zorva {

struct ProjectileWeaponDescription;
struct TrailsCreationParams;

// The sounds of a world's shots: each projectile look has a list of them,
// played round by the shot's number.
class IShotSounds {
public:
    virtual ~IShotSounds() = default;
    // Plays the look's sound for the shot's number at the position; false,
    // with nothing played, when the look has none.
    virtual bool play(const ProjectileWeaponDescription& look, std::int32_t shot, const glm::vec3& position) = 0;
};

// The debris a mining beam throws off the asteroid it cuts: one particle
// effect on an entity the mining places, which sets how fast it emits and
// which texture cells its pieces take.
class IMiningDebris {
public:
    virtual ~IMiningDebris() = default;
    // The emission rate the effect's file gives it.
    virtual float getNominalRate() const = 0;
    virtual float getRate() const = 0;
    virtual void setRate(float rate) = 0;
    virtual void setTextureRange(float first, float last) = 0;
};

// What the simulation asks the presentation layer to make or show: the
// visuals of an entity with a "visuals" component, the visual of a
// continuous beam, the renderers of the projectiles, the trail behind a
// missile or a probe, one-shot, shot and looping sounds, particle effects
// (shown, paused, played out, taken away) and the mining's debris. The
// simulation never plays a sound or touches a particle system itself. The
// in-level visuals fill one at start-up; every level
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
    // The shot sounds of a world's projectile pool.
    using ShotSounds = std::function<std::unique_ptr<IShotSounds>(grelt::World& world)>;
    // Starts a sound its owner keeps playing.
    using Loop = std::function<LoopingSound(const std::string& event)>;
    // Gives the entity a particle effect (a loaded ".vfx").
    using Effect = std::function<void(grelt::World& world, grelt::Entity entity, grelt::Id effect)>;
    // Pauses or resumes the entity's particle effect.
    using EffectPause = std::function<void(grelt::World& world, grelt::Entity entity, bool paused)>;
    // Whether the entity's particle effect has played out (or it has none).
    using EffectDone = std::function<bool(grelt::World& world, grelt::Entity entity)>;
    // Takes the entity's particle effect away.
    using EffectRemove = std::function<void(grelt::World& world, grelt::Entity entity)>;
    // How long the entity's particle effect plays, in seconds.
    using EffectLifeTime = std::function<float(grelt::World& world, grelt::Entity entity)>;
    // The mining debris of that particle effect on the entity.
    using MiningDebris =
        std::function<std::unique_ptr<IMiningDebris>(grelt::World& world, grelt::Entity entity, grelt::Id effect)>;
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
    ShotSounds shotSounds;
    Loop loop;
    Effect effect;
    EffectPause effectPause;
    EffectDone effectDone;
    EffectRemove effectRemove;
    EffectLifeTime effectLifeTime;
    MiningDebris miningDebris;
    QuadRays quadRays;
};

// What gameplay code calls: the parts of the world's presentation
// (presentationOf), each doing nothing when the world's presentation has no
// such part.
void playSound(const grelt::World& world, const std::string& event);
void playSound3D(const grelt::World& world, const std::string& event, const glm::vec3& position);
// An empty handle without a looping part.
LoopingSound startLoop(const grelt::World& world, const std::string& event);
void showEffect(grelt::World& world, grelt::Entity entity, grelt::Id effect);
void pauseEffect(grelt::World& world, grelt::Entity entity, bool paused);
// False without a part to tell.
bool isEffectDone(grelt::World& world, grelt::Entity entity);
void removeEffect(grelt::World& world, grelt::Entity entity);
// 0 without a part to tell.
float effectLifeTime(grelt::World& world, grelt::Entity entity);

} // namespace zorva
