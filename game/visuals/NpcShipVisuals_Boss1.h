#pragma once

#include <array>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/app/EventBus.h"
#include "game/gameplay/Visuals.h"

namespace Json {
class Value;
}

namespace zorva {

class HealthComponentProcessor;
class ShipMovementComponentProcessor;

namespace events {
struct SimpleEvent;
}

// A boss that shows its damage in health stages (visuals id "boss_1"). At
// two thirds of its health and below its left engines die, smoke starts
// and an explosion kicks it into a spin; at one third and below the right
// engines die, more smoke, a kick the other way, and it tumbles by a random
// torque drawn anew every frame, as strong as "low_health_torque" says at
// 1/30 s a frame and scaled by the square root of the frame's share of that,
// so that it tumbles alike at any frame rate. The stages never go back. SimpleEvent
// BOSS_ENGINE_BOOST makes the flames of its burning engines longer and
// denser for 5 s. Children (all optional): "ship_engines_left_1",
// "ship_engines_left_2", "ship_engines_right_1", "ship_engines_right_2",
// "smoke_1", "smoke_2". A ship without health shows no stages and keeps a
// boost on. Visuals keys:
//   "torque_explode_engine", "low_health_torque" [min, max],
//   "main_explosion_scale", "engine_explosion_scale",
//   "dying_explosion_scale", "die_immediate", "explosion_points" [[x, y, z]...]
// A key of the wrong kind keeps its default, with one report.
class NpcShipVisuals_Boss1 final : public Visuals {
public:
    static constexpr const char* kExplosion = "data/vfx/explosions/expl_05.vfx";
    static constexpr float kMiddleStage = 0.66f;
    static constexpr float kLowStage = 0.33f;
    static constexpr float kBoostSeconds = 5.0f;
    // The frame length "low_health_torque" is given for.
    static constexpr float kTumbleFrame = 1.0f / 30.0f;

    NpcShipVisuals_Boss1(grelt::World& world, grelt::Entity ship, const Json::Value& json);
    ~NpcShipVisuals_Boss1() override;

    void setEnginesEnabled(bool) override {}
    void update(float frameTime) override;
    // EXPLODE: debris and the main explosion, then done. START_DYING: the
    // bursts over "explosion_points" (DyingAnimation_Boss1); with
    // "die_immediate", or without points, done at once.
    void onEvent(VisualsEvent event, std::function<void()> onDone) override;
    void onSimpleEvent(const events::SimpleEvent& event);

    bool isMiddleStageDone() const { return m_midStageDone; }
    bool isLowStageDone() const { return m_lowStageDone; }
    bool isBoosted() const { return m_boosted; }
    const std::vector<glm::vec3>& getExplosionPoints() const { return m_explosionPoints; }

private:
    void findChildren();
    void explodeEngine(grelt::Entity at);
    void setEngineBoost(bool on);
    void pause(grelt::Entity effect, bool paused) const;

    grelt::World& m_world;
    grelt::Entity m_ship;
    HealthComponentProcessor* m_health = nullptr;
    ShipMovementComponentProcessor* m_movement = nullptr;
    // left 1, left 2, right 1, right 2.
    std::array<grelt::Entity, 4> m_engines{};
    grelt::Entity m_smoke1;
    grelt::Entity m_smoke2;
    bool m_midStageDone = false;
    bool m_lowStageDone = false;
    EventBus::Subscription m_simpleEvents;
    float m_boostTime = 0.0f;
    bool m_boosted = false;
    bool m_dieImmediate = false;
    bool m_childrenFound = false;
    float m_engineTorque = 0.0f;
    float m_lowHealthTorqueMin = 0.0f;
    float m_lowHealthTorqueMax = 0.0f;
    float m_mainExplosionScale = 0.0f;
    float m_engineExplosionScale = 0.0f;
    float m_dyingExplosionScale = 0.0f;
    std::vector<glm::vec3> m_explosionPoints;
};

} // namespace zorva
