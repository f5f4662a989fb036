#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/app/LoopingSound.h"
#include "game/app/RayTest.h"
#include "game/database/Inventory.h"
#include "game/gameplay/AsteroidMiningData.h"
#include "game/gameplay/GameplayPresentation.h"
#include "game/gameplay/LaserBeam.h"

namespace FMOD::Studio {
class EventInstance;
}
namespace grelt {
class World;
}

namespace zorva {

class DataComponentProcessor;
class GoodsComponentProcessor;
class PlayerShipDescription;
class ShipUpgradeState;

// The player's mining beam in a mining mission. While fire is held a beam
// leaves the ship's mining tool along the player's aim; resting on an
// asteroid with ore it wears the asteroid down, releases its ore bunches
// evenly over its hit points and, when it is used up, breaks it into the
// pieces of one of its mesh sets. Bunches fly off, are pulled to the ship
// within reach while the cargo has room, and load into the cargo on
// contact; with the cargo full they age and vanish. It also keeps the
// beam's look and sounds, the sparks and mining debris at the beam's end,
// and reports the clear-the-field achievement once no ore asteroid is left.
//
// The asteroids, their tags and their "mining_data" are made by the level.
// The process expects the player ship, the root entity named
// "entity_name_player", to exist when it is made; without a body the player
// neither pulls, collects nor ages bunches. Effects that are not loaded are
// simply not shown. Main thread only; both events it publishes are delivered
// inside update().
class MiningProcess {
public:
    enum BeamState : std::int32_t { BEAM_MINING = 0, BEAM_IDLE = 1, BEAM_OFF = 2 };

    // Bunches farther than this from the player are neither pulled nor
    // collected.
    static constexpr float kPullRadius = 15.0f;

    MiningProcess(grelt::World& world, const PlayerShipDescription& ship, const ShipUpgradeState& upgrades);
    // Drops the beam and stops the loop sounds; the bunches, sparks and
    // debris stay with the level.
    ~MiningProcess();
    MiningProcess(const MiningProcess&) = delete;
    MiningProcess& operator=(const MiningProcess&) = delete;

    // Called every frame with the fire control.
    void setBeamEnabled(bool on);
    // aim: the screen point aimed at, in pixels.
    void update(float dt, const glm::vec2& aim);

    // The parts of the per-frame work, open for the mining mode's tests.
    // data: the hit asteroid's "mining_data". True when the asteroid is
    // used up.
    bool applyMiningDamage(const utils::RayHit& hit, AsteroidMiningData& data, float dt);
    Inventory rollOreBunchGoods(const AsteroidMiningData& data) const;
    bool collectOreBunch(grelt::Entity bunch);
    // Breaks a used-up asteroid into pieces; the caller destroys it.
    void destroyAsteroid(grelt::Entity asteroid);

    // Where the achievement goes; Game Center unless replaced.
    void setAchievementReporter(std::function<void(grelt::Id)> reporter) { m_reportAchievement = std::move(reporter); }

    BeamState getBeamState() const { return m_beamState; }
    const LaserBeam* getBeam() const { return m_beam.get(); }
    grelt::Entity getPlayer() const { return m_player; }
    grelt::Entity getSparks() const { return m_sparks; }
    grelt::Entity getDebris() const { return m_debris; }
    float getDebrisFlow() const { return m_debrisFlow; }
    // The debris emitter's current rate (0 without the effect).
    float getDebrisRate() const;
    float getMiningDamage() const { return m_miningDamage; }
    std::size_t getMaxOreBunches() const { return m_maxOreBunches; }
    const std::list<grelt::Entity>& getBunches() const { return m_bunches; }
    // The loop sounds playing now; null when there is none.
    FMOD::Studio::EventInstance* getMiningSound() const { return m_miningSound.instance(); }
    FMOD::Studio::EventInstance* getBeamSound() const { return m_beamSound.instance(); }

private:
    void setBeamState(BeamState state, const utils::RayHit* hit);
    glm::vec3 aimDirection() const;
    // The hit entity's "mining_data" when it is an ore asteroid that has
    // one, else null.
    AsteroidMiningData* onBeamHit(const utils::RayHit& hit, const glm::vec3& direction);
    void setDebrisTextureRange(const AsteroidMiningData& data);
    void spawnOreBunch(const utils::RayHit& hit, const AsteroidMiningData& data);
    void updateOreBunches(float dt);
    void setDebrisRate(float rate);
    AsteroidMiningData* miningDataOf(grelt::Entity entity) const;
    bool hasTag(grelt::Entity entity, grelt::Id tag) const;
    void destroySparks();

    grelt::World& m_world;
    // The level's processors, null when the world has none.
    DataComponentProcessor* m_values = nullptr;
    GoodsComponentProcessor* m_goods = nullptr;
    std::int32_t m_miningLevel = 0;
    float m_miningDamage = 0.0f;
    glm::vec4 m_miningToolPosition{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t m_bonusBunchesMin = 0;
    std::int32_t m_bonusBunchesMax = 0;
    float m_probabilityModifier = 0.0f;
    std::unique_ptr<LaserBeam> m_beam;
    grelt::Entity m_player;
    grelt::Entity m_sparks;
    grelt::Entity m_debris;
    // Its rate switches the debris; null when the world's presentation has
    // none.
    std::unique_ptr<IMiningDebris> m_debrisEffect;
    float m_debrisFlow = 0.0f;
    glm::ivec2 m_debrisTextureRange{0, 0};
    glm::vec2 m_aimPoint{0.0f};
    LoopingSound m_miningSound;
    LoopingSound m_beamSound;
    std::size_t m_maxOreBunches = 60;
    std::list<grelt::Entity> m_bunches;
    bool m_achievementReported = false;
    BeamState m_beamState = BEAM_OFF;
    std::function<void(grelt::Id)> m_reportAchievement;
};

} // namespace zorva
