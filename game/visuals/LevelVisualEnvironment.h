#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "game/app/EventBus.h"
#include "game/app/LoopingSound.h"
#include "game/database/ScriptValue.h"
#include "game/gameplay/ILevelVisualEnvironment.h"

namespace grelt {
class World;
}

namespace FMOD::Studio {
class EventDescription;
}

namespace zorva {

class IDebrisManager;
class LensFlare;
class LevelExplosionManager;
class SpaceParticles;
class SunFlare;
namespace events {
struct BombDetonated;
struct BulletCollision;
struct MiningAsteroidDepleted;
struct PlayerCollidesWithObstacle;
struct PlayerGetsExplorationContainer;
struct PlayerGetsOreBunch;
struct PlayerGetsPowerup;
struct RocketExplosion;
} // namespace events

// The scenery and ambience of one level: the skybox, the sun flare and lens
// flare, the speed dust, the light that follows the camera, the space
// ambience, and the level's debris and explosion managers. It turns the
// gameplay's events into short effects and sounds (bullet impacts, rocket
// and bomb explosions, pick-ups, scrapes, depleted asteroids) and removes
// each effect once its particles have stopped.
//
// The level scene makes one from the mission's scene-visual table when the
// level starts (the world with its player ship and camera already there),
// hands it to the world's visual component processor, updates it once a
// frame and destroys it before the world. The table's keys, all optional:
//   "sunFlareSettings"     a table: a SunFlare and a LensFlare;
//   "spaceVfxSettings"     an array of tables: a SpaceParticles each;
//   "skybox"               a mesh path in the data tree: the sky, 280 times
//                          its size, always centred on the camera;
//   "environmentGenerator" a function, called once with the table as this
//                          (rocks, stations... placed by the script).
// A value of the wrong kind, a skybox outside the data tree or not loaded,
// a dust effect that is not loaded leave their feature out with one line
// each in the loader reports; a generator that fails is reported by the
// script machine. The world's lights "sun_light" (toward the flares) and
// "cam_light" (turned with the camera) are used when the world has them.
//
// Limits: an effect whose file gives it no lifetime is removed after
// kEndlessEffectSeconds, with one line in the loader reports the first time
// each such effect is cut short (the dying sequence of a big ship waits for
// its bursts to end, and would otherwise wait for ever). Effects left
// playing when the level goes stay with the world. Main thread only.
class LevelVisualEnvironment final : public ILevelVisualEnvironment, public grelt::NonCopyable {
public:
    static constexpr const char* kPlayerImpactEffect = "data/vfx/weapons/player_impact.vfx";
    static constexpr const char* kScrapeEffect = "data/vfx/micro_explosion.vfx";
    static constexpr const char* kPickupEffect = "data/vfx/powerups/got_powerup.vfx";
    static constexpr const char* kRocketEffect = "data/vfx/explosions/expl_03_little.vfx";
    static constexpr const char* kAsteroidEffect = "data/vfx/mining/asteroid_destroyed.vfx";
    static constexpr const char* kBombEffect = "data/vfx/explosions/expl_05.vfx";
    static constexpr const char* kAmbientSound = "event:/Gameplay/space_ambient";
    static constexpr const char* kRocketSound = "event:/Gameplay/explosions/explo_rocket";
    static constexpr const char* kShieldHitSounds[] = {
        "event:/Gameplay/player_impact/shield_hit_001",
        "event:/Gameplay/player_impact/shield_hit_002",
        "event:/Gameplay/player_impact/shield_hit_004",
    };
    static constexpr float kSkyboxScale = 280.0f;
    // How long an effect without a lifetime of its own may play.
    static constexpr float kEndlessEffectSeconds = 10.0f;

    LevelVisualEnvironment(grelt::World& world, const ScriptValue& sceneVisual);
    // Also takes itself out of the world's visual component processor, so
    // that nothing reaches its managers afterwards.
    ~LevelVisualEnvironment() override;

    IDebrisManager& debrisManager() override;
    ExplosionManager& explosionManager() override;
    LevelExplosionManager& levelExplosions() { return *m_explosions; }

    // Once a frame, with the game frame time.
    void update(float frameTime);
    // Cinematics stop and resume the speed dust.
    void setSpaceParticlesEnabled(bool enabled);
    // A new entity with a copy of the loaded effect (none when it is not
    // loaded), destroyed once its particles stop; the caller places it.
    grelt::Entity spawnTransientEffect(grelt::Id effect);

    SunFlare* getSunFlare() const { return m_sunFlare.get(); }
    LensFlare* getLensFlare() const { return m_lensFlare.get(); }
    const std::vector<std::unique_ptr<SpaceParticles>>& getSpaceParticles() const { return m_spaceParticles; }
    grelt::Entity getSkybox() const { return m_skybox; }
    // Oldest first.
    const std::vector<grelt::Entity>& getTransientEffects() const { return m_transientEffects; }
    const LoopingSound& getAmbience() const { return m_ambience; }

private:
    void readSunFlare(const ScriptValue& value);
    void readSpaceParticles(const ScriptValue& value);
    void readSkybox(const ScriptValue& value);
    void runGenerator(const ScriptValue& generator, const ScriptValue& table);
    void showOnPlayer(grelt::Id effect);
    // One line the first time each effect without a lifetime is cut short.
    void reportEndless(grelt::Entity entity, grelt::Id effect);

    void onBulletCollision(const events::BulletCollision& event);
    void onPlayerCollidesWithObstacle(const events::PlayerCollidesWithObstacle& event);
    void onPlayerGetsPowerup(const events::PlayerGetsPowerup& event);
    void onRocketExplosion(const events::RocketExplosion& event);
    void onPlayerGetsExplorationContainer(const events::PlayerGetsExplorationContainer& event);
    void onMiningAsteroidDepleted(const events::MiningAsteroidDepleted& event);
    void onPlayerGetsOreBunch(const events::PlayerGetsOreBunch& event);
    void onBombDetonated(const events::BombDetonated& event);

    grelt::World& m_world;
    std::unique_ptr<IDebrisManager> m_debris;
    std::unique_ptr<LevelExplosionManager> m_explosions;
    std::unique_ptr<SunFlare> m_sunFlare;
    std::vector<std::unique_ptr<SpaceParticles>> m_spaceParticles;
    std::unique_ptr<LensFlare> m_lensFlare;
    grelt::Entity m_skybox;
    grelt::Entity m_player;
    std::vector<grelt::Entity> m_transientEffects;
    // Beside each transient effect, what it plays and for how long so far.
    struct TransientAge {
        grelt::Id effect;
        float seconds = 0.0f;
    };
    std::vector<TransientAge> m_transientAges;
    std::unordered_set<grelt::Id> m_endlessReported;
    LoopingSound m_ambience;
    std::vector<FMOD::Studio::EventDescription*> m_shieldHitSounds;
    std::vector<EventBus::Subscription> m_subscriptions;
};

} // namespace zorva
