#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/app/EventBus.h"
#include "game/ui/level/LevelHud.h"
#include "tb/TBWidget.h"

namespace grelt {
struct PhysicsSettings;
class World;
}

namespace zorva {

class DataComponentProcessor;
class EntityIndicators;
class HealthComponentProcessor;
class HudTopProgressBar;
class PlayerComponentProcessor;
class TargetMarker;

namespace events {
struct EntityHealthChanged;
struct EntityWillBeDestroyed;
struct NpcShipWillBeDestroyed;
struct PlayerGetsPowerup;
} // namespace events

// The HUD of battle missions. Each frame it picks the current target (the
// enemy or beacon best aligned with the ship's nose inside a narrow cone,
// within the guns' lock distance and in sight), marks it with the target
// marker wherever it shows on the screen, locks it while the crosshair
// covers the marker (firing by itself under the automatic-fire setting),
// and marks enemies, power-ups, beacons, portals, intel and way-points with
// eleven indicator groups, on an ellipse that takes in the whole aim cone
// (a target off the screen is pointed to by its group). Enemies beyond the
// guns' reach are marked faint, those within it solid. It keeps the
// health and boost bars, shows short banners when targets, beacons and
// power-ups go, the free hunt's timer, and opens the leave dialog an
// exploration script asks for.
class LevelHud_Battle final : public LevelHud {
public:
    static constexpr const char* kNotifySound = "event:/Gameplay/UI/hud_gameplay_notif";
    static constexpr const char* kLeaveLayout = "data/gui/gameplay/exploration_leave_location.tb.txt";
    static constexpr int kGroupCount = 11;
    // How far from a bodiless target (a mounted turret) the sight ray may
    // meet a body and still see it: the turret's own foot on its deck.
    static constexpr float kTurretFoot = 2.5f;
    // The target's health bar, as a share of the crosshair area's width:
    // wide enough that each hit is seen to take its share off it (a tenth
    // of the area left a starter gun's hit a few pixels).
    static constexpr float kTargetBarWidth = 0.25f;
    // The aim cone: a target's alignment with the ship's nose is at least
    // this cosine (some 18 degrees off it).
    static constexpr float kConeAlignment = 0.95f;
    // The indicators' ellipse reaches this much past the cone's rim as the
    // camera sees it from behind the ship.
    static constexpr float kConeMargin = 1.15f;

    LevelHud_Battle(grelt::World& world, LevelUi* ui);
    ~LevelHud_Battle() override;

    void setVisible(bool visible) override;
    void update(PlayerShipControlsState& state) override;
    void setFreeHuntMode() override;
    void setFreeHuntTimerText(const char* text) override;
    // The crosshair widget's centre as it is placed (none without it), and
    // the current and locked targets.
    void fillAim(PlayerShipControlsState& state) const override;

    void placeInfo(const tb::TBID& textId);

    grelt::Entity getCurrentTarget() const { return m_currentTarget; }
    grelt::Entity getLockedTarget() const { return m_lockedTarget; }
    float getLockDistance() const { return m_lockDistance; }
    // The current target lies within the reach of every gun of the player
    // (its marker shows it); false without one.
    bool isTargetInReach() const { return m_targetInReach; }
    // The ellipse every indicator group places its icons in and pointers on:
    // the crosshair area, widened to the aim cone's size on the screen and
    // kept inside the screen.
    glm::vec2 indicatorEllipse() const;
    std::uint16_t getSightMask() const { return m_sightMask; }
    // The group bits the sight ray stops at: "obstacle", "enemy_ship" and
    // "obstacle_special"; one missing from the settings is left out with
    // one line.
    static std::uint16_t sightMaskOf(const grelt::PhysicsSettings& settings);
    // A boss ("breed_id" "boss") that has started to die and is not yet
    // gone. It can no longer be targeted, but the enemy indicators keep
    // showing it, so the player can turn to watch it burst.
    static bool isDyingBoss(grelt::World& world, grelt::Entity entity);
    bool isFreeHuntMode() const { return m_freeHuntMode; }
    const EntityIndicators& group(int kind) const { return *m_groups[static_cast<std::size_t>(kind)]; }
    const TargetMarker& targetMarker() const { return *m_targetMarker; }
    HudTopProgressBar& healthBar() const { return *m_healthBar; }
    HudTopProgressBar& boostBar() const { return *m_boostBar; }

private:
    bool findPlayer();
    bool isTargetable(grelt::Entity entity) const;
    bool passesAimCone(grelt::Entity candidate, const glm::vec3& from, const glm::vec3& forward, float& alignment) const;
    void pickTarget();
    void updateEnemyGroup(int kind, grelt::Id tag, float reach);
    void updateTagGroup(int kind, grelt::Id tag);
    void updateAimLock(PlayerShipControlsState& state);
    // A test run's event log hears of each target as the lock takes it.
    static void logLock(grelt::Entity target);

    void onEntityHealthChanged(const events::EntityHealthChanged& event);
    void onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event);
    void onEntityWillBeDestroyed(const events::EntityWillBeDestroyed& event);
    void onStringEvent(const std::string& text);
    void onPlayerGetsPowerup(const events::PlayerGetsPowerup& event);
    // The lesson on where to aim, once per saved game, the first time a
    // target is marked while the level runs, once the player has learned to
    // steer and fire.
    void askForAimLesson();

    float m_lockDistance = 0.0f;
    bool m_targetInReach = false;
    // The target marker shows the current target this frame (it is on the
    // screen), so its enemy mark steps aside.
    bool m_targetMarked = false;
    std::vector<grelt::Entity> m_carriers;
    grelt::Entity m_player;
    grelt::Entity m_currentTarget;
    grelt::Entity m_lockedTarget;
    std::vector<grelt::Id> m_candidateTags;
    std::vector<std::unique_ptr<EntityIndicators>> m_groups;
    std::uint16_t m_sightMask = 0;
    std::unique_ptr<TargetMarker> m_targetMarker;
    std::unique_ptr<HudTopProgressBar> m_boostBar;
    std::unique_ptr<HudTopProgressBar> m_healthBar;
    EventBus::Subscription m_healthChanged;
    EventBus::Subscription m_npcDestroyed;
    EventBus::Subscription m_entityDestroyed;
    EventBus::Subscription m_strings;
    EventBus::Subscription m_powerups;
    bool m_visible = true;
    bool m_freeHuntMode = false;
    tb::TBWidgetSafePointer m_freeHuntContainer;
    tb::TBWidgetSafePointer m_freeHuntTimer;
    PlayerComponentProcessor* m_players = nullptr;
    HealthComponentProcessor* m_health = nullptr;
    DataComponentProcessor* m_data = nullptr;
};

} // namespace zorva
