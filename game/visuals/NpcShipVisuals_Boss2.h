#pragma once

#include <functional>

#include "engine/core/Entity.h"
#include "game/app/EventBus.h"
#include "game/gameplay/Visuals.h"

namespace zorva {

namespace events {
struct Boss_2_TurretDestroyed;
struct Boss_3_MissileLauncherGroupDestroyed;
} // namespace events

// The hull of a boss that loses weapons (visuals id "boss_2"). A turret of
// this ship lost: an explosion where it stood that hurts the player's side,
// and a lasting fire on the hull there. A launcher group lost: each of its
// launchers bursts in flames, one after another (the first 0.1 s later,
// then every 0.25 to 0.5 s), and keeps burning. The bursts are timers of
// the world's time manager holding only positions and sizes, so they go on
// if the boss dies first; a launcher gone by then gets no fire. Sizes
// follow the ship's local x scale; a ship of scale 0 or less gets no fire.
class NpcShipVisuals_Boss2 final : public Visuals {
public:
    static constexpr const char* kTurretFire = "data/vfx/boss_2_turret_damage.vfx";
    static constexpr const char* kLauncherFire = "data/vfx/boss_3_missile_launcher_damage.vfx";
    static constexpr const char* kExplosion = "data/vfx/explosions/expl_05.vfx";
    static constexpr const char* kFlameExplosion = "data/vfx/explosions/expl_flame_01.vfx";
    static constexpr float kDamage = 80.0f;

    NpcShipVisuals_Boss2(grelt::World& world, grelt::Entity ship);
    ~NpcShipVisuals_Boss2() override;

    void setEnginesEnabled(bool) override {}
    void update(float) override {}
    // START_DYING: seven bursts over the hull (DyingAnimation_Boss2).
    // EXPLODE: debris and a hurting explosion ahead of the ship, done, and
    // 0.2 s later the same behind where the hull was.
    void onEvent(VisualsEvent event, std::function<void()> onDone) override;

    void onTurretDestroyed(const events::Boss_2_TurretDestroyed& event);
    void onMissileLauncherDestroyed(const events::Boss_3_MissileLauncherGroupDestroyed& event);

private:
    float shipScale() const;

    grelt::World& m_world;
    grelt::Entity m_ship;
    EventBus::Subscription m_turretDestroyed;
    EventBus::Subscription m_launchersDestroyed;
};

} // namespace zorva
