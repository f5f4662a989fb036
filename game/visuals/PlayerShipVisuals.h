#pragma once

#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "SPK/Emitter.h"
#include "engine/core/Entity.h"
#include "game/app/EventBus.h"
#include "game/app/LoopingSound.h"
#include "game/gameplay/Visuals.h"

namespace grelt {
class World;
}

namespace zorva {

namespace events {
struct AccelerationEnabled;
}

class PlayerComponentProcessor;
class ShipMovementComponentProcessor;

// The player's ship (visuals id "player"), read from its direct children:
// those whose data text "player_ship_engines" is "idle" emit while the ship
// does not boost, at their loaded flow times the thrust multiplier; those
// marked "accelerated" emit while it boosts; those named "engine_flare" ease
// their quad size over a second to their data vec2 "accelerated" when the
// boost starts and back to "idle" when it ends, and are paused while the
// thrust multiplier is 0. The engine hum ("engine_b_med") follows the thrust
// multiplier (pitch 1 + 0.5 k, silent at k 0.01 and below; pitch 1 at volume
// 0.3 while boosting), the boost sound ("engine_accelerated") plays while
// the boost does; both sit at the ship. The "tornado", "endurance" and
// "kr910" ships carry blinking marker lights on their named children.
//
// START_DYING: a heavy flame on the ship, a roll and a push, one second of
// burning (the completion then runs); EXPLODE: an explosion of scale 2 at
// the ship, then the completion. The HUD's damage overlays are the level
// interface's. Main thread only.
class PlayerShipVisuals final : public Visuals {
public:
    static constexpr float kFlareSeconds = 1.0f;
    static constexpr float kDyingSeconds = 1.0f;
    static constexpr const char* kEngineSound = "event:/Gameplay/playership/engine_b_med";
    static constexpr const char* kBoostSound = "event:/Gameplay/playership/engine_accelerated";
    static constexpr const char* kDyingFlame = "data/vfx/flame_heavy.vfx";

    struct FlareTween {
        bool done = false;
        glm::vec2 start{0.0f};
        glm::vec2 change{0.0f};
        glm::vec2 size{0.0f};
        float elapsed = 0.0f;
        float duration = kFlareSeconds;
        grelt::Entity flare;
    };

    PlayerShipVisuals(grelt::World& world, grelt::Entity entity);
    ~PlayerShipVisuals() override;

    void setEnginesEnabled(bool enabled) override;
    void update(float dt) override;
    void onEvent(VisualsEvent event, std::function<void()> onDone) override;

    void onAccelerationEnabled(const events::AccelerationEnabled& event);

    const std::vector<grelt::Entity>& idleEngines() const { return m_idleEngines; }
    const std::vector<grelt::Entity>& boostEngines() const { return m_boostEngines; }
    const std::vector<grelt::Entity>& flares() const { return m_flares; }
    const LoopingSound& engineSound() const { return m_engineSound; }
    const LoopingSound& boostSound() const { return m_boostSound; }

private:
    struct IdleEmitter {
        float baseFlow = 0.0f;
        SPK::Ref<SPK::Emitter> emitter;
    };

    void engineSoundStep(bool boosting, float thrustMultiplier);
    void setEmittersActive(const std::vector<grelt::Entity>& engines, bool active);

    grelt::Entity m_entity;
    grelt::World& m_world;
    EventBus::Subscription m_boostSubscription;
    LoopingSound m_engineSound;
    LoopingSound m_boostSound;
    std::vector<FlareTween> m_flareTweens;
    std::vector<grelt::Entity> m_idleEngines;
    std::vector<grelt::Entity> m_boostEngines;
    std::vector<grelt::Entity> m_flares;
    std::vector<IdleEmitter> m_idleEmitters;
    ShipMovementComponentProcessor* m_movement = nullptr;
    PlayerComponentProcessor* m_player = nullptr;
};

} // namespace zorva
