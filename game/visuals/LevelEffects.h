#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/gameplay/LevelVisualEnvironment.h"

namespace grelt {
class World;
}

namespace zorva {

// The least of a level's visual environment: short-lived micro-asteroid
// debris where an asteroid broke, glow flashes and explosions (sparks with
// a bang; they hurt nobody). Every effect it makes is
// a level entity it owns for a fixed time and destroys when that is over (or
// with itself, when the level ends first). The level scene advances it once
// a frame and hands it to the visual component processor, through which the
// simulation reaches it (DebrisMgr(), ExplMgr()). Main thread only.
class LevelEffects final : public LevelVisualEnvironment, private IDebrisManager, private ExplosionManager {
public:
    static constexpr int kMicroAsteroidsPerBreak = 6;
    static constexpr float kMicroAsteroidLife = 2.5f;
    static constexpr float kGlowLife = 1.0f;
    static constexpr float kExplosionLife = 3.0f;
    static constexpr const char* kExplosionEffect = "data/vfx/sparks.vfx";
    static constexpr const char* kExplosionSound = "event:/Gameplay/explosions/1";

    explicit LevelEffects(grelt::World& world);
    ~LevelEffects() override;
    LevelEffects(const LevelEffects&) = delete;
    LevelEffects& operator=(const LevelEffects&) = delete;

    IDebrisManager& debrisManager() override { return *this; }
    ExplosionManager& explosionManager() override { return *this; }

    // Moves the debris on and removes what has had its time.
    void update(float dt);

    // The effects alive now, oldest first.
    std::vector<grelt::Entity> liveEffects() const;

private:
    struct Effect {
        grelt::Entity entity;
        glm::vec3 velocity{0.0f};
        glm::vec3 spinAxis{0.0f, 1.0f, 0.0f};
        float spinDegrees = 0.0f;
        float timeLeft = 0.0f;
    };

    // Micro-asteroids fly out from the position at the broken asteroid's
    // scale, spinning, and vanish after kMicroAsteroidLife.
    void spawnMicroAsteroids(const glm::vec3& position, const glm::vec3& scale) override;
    // "data/vfx/expl_glow.vfx" at the position for kGlowLife.
    void makeGlow(const glm::vec3& position) override;
    // kExplosionEffect (whatever effect the builder names) at its position
    // and scale for kExplosionLife, with kExplosionSound there unless the
    // builder says no sound, and a glow when it asks for one.
    grelt::Entity makeExplosion(const ExplosionBuilder& explosion) override;

    grelt::World& m_world;
    std::vector<Effect> m_effects;
};

} // namespace zorva
