#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/gameplay/ExplosionManager.h"

namespace grelt {
class World;
}

namespace zorva {

class LevelVisualEnvironment;

// The explosion manager of a level: shows one of the explosion effects the
// level has loaded, hurts what the request names, plays one of four
// explosion sounds and adds a glow flash, as each request says. Its effects
// are the environment's transient effects, removed once they have played.
//
// Limits: the effects are those loaded when the level starts; a request for
// one the level has not loaded shows a random loaded one instead, and with
// none loaded the effect entity has no particles (damage, sound and glow
// still happen). An entity carrying two of the request's tags is damaged
// twice. Each explosion and glow is a line of the run's event log, when one
// is kept. Main thread only.
class LevelExplosionManager final : public ExplosionManager {
public:
    // Explosion effects, in the order they are offered.
    static constexpr const char* kExplosionEffects[] = {
        "data/vfx/explosions/expl_01.vfx",
        "data/vfx/explosions/expl_05.vfx",
        "data/vfx/explosions/expl_05_no_glow.vfx",
        "data/vfx/explosions/expl_flame_01.vfx",
    };
    static constexpr const char* kExplosionSounds[] = {
        "event:/Gameplay/explosions/1",
        "event:/Gameplay/explosions/2",
        "event:/Gameplay/explosions/3",
        "event:/Gameplay/explosions/4",
    };
    static constexpr const char* kGlowEffect = "data/vfx/expl_glow.vfx";
    static constexpr float kGlowScale = 100.0f;

    LevelExplosionManager(grelt::World& world, LevelVisualEnvironment& environment);
    // Script handles to it (ExplMgr()) are refused from then on.
    ~LevelExplosionManager() override;

    grelt::Entity makeExplosion(const ExplosionBuilder& request) override;
    void makeGlow(const glm::vec3& position) override;
    // The area damage of a request, with the null entity as its source;
    // the entities hurt, in the order hurt.
    std::vector<grelt::Entity> applyDamage(const ExplosionBuilder& request);

    // The explosion effects loaded when the level started.
    const std::vector<grelt::Id>& knownEffects() const { return m_knownEffects; }

private:
    grelt::World& m_world;
    LevelVisualEnvironment& m_environment;
    std::vector<grelt::Id> m_knownEffects;
};

} // namespace zorva
