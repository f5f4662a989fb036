#pragma once

#include <array>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Entity.h"
#include "engine/core/ITimeListener.h"
#include "engine/scene/Camera.h"
#include "game/app/EventBus.h"
#include "game/visuals/CameraShaker.h"

namespace grelt {
class World;
}

namespace zorva {

namespace events {
struct AccelerationEnabled;
struct BombDetonated;
struct EntityDamageApplied;
struct NpcShipWillBeDestroyed;
struct WeaponShot;
} // namespace events

// The camera of a level while the player flies: it eases towards its place
// behind the player's ship (the ship description's "cam_position_offset",
// in the ship's own axes and scale) by dt / (dt + 0.04) a frame, looks along
// the ship's heading at once while its roll follows the ship's with a lag,
// and yaws in short shakes: an explosion nearby (an NPC ship destroyed
// within 45 units, a bomb within 130), damage to the ship, the boost
// starting (for 1.1 s at most) and the ship's own shots, in that priority,
// only the first running one showing. While the boost runs the field of
// view overshoots to 80 degrees and settles there; it eases back to where
// it started when the boost ends. In flyby mode it turns towards the ship's
// heading by a slerp of 5.5 x the frame time instead.
//
// It listens to the time manager of the world current when it is made and
// to the game's bus while it lives; every step reads the engine's game
// frame time. Disabled, it stands still altogether. With the ship gone it
// stands still too (its timers still run). Main thread only.
class PlayerShipCamera : public grelt::Camera, public grelt::ITimeListener {
public:
    enum Channel : std::size_t { EXPLOSION = 0, DAMAGE = 1, ACCELERATION = 2, SHOT = 3 };

    static constexpr float kDefaultFov = 60.0f;
    static constexpr float kBoostFov = 80.0f;
    static constexpr float kFovSeconds = 0.6f;
    static constexpr float kBoostShakeSeconds = 1.1f;
    static constexpr float kShipExplosionReach = 45.0f;
    static constexpr float kBombReach = 130.0f;

    // The offset of the player's current ship, from the installed game state
    // and database; (0, 0, 0), said once on stderr, when they do not know it.
    // The ship is in `world`, whose time manager the camera hears.
    PlayerShipCamera(grelt::World& world, grelt::Entity ship);
    PlayerShipCamera(grelt::World& world, grelt::Entity ship, const glm::vec3& offset);
    ~PlayerShipCamera() override;

    void onUpdate() override;
    // One follow step (position, then orientation) with the frame's game
    // time, enabled or not; no shake and no field-of-view change. Callers
    // that want the camera settled call it several times.
    void updatePositionAndOrientation();
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setFlybyMode(bool flyby) { m_flyby = flyby; }
    bool isFlybyMode() const { return m_flyby; }
    glm::vec3 getOffset() const { return glm::vec3(m_shipOffset); }

    bool isShaking(Channel channel) const { return m_active[channel]; }
    const CameraShaker& shaker(Channel channel) const { return m_shakers[channel]; }

    void onAccelerationEnabled(const events::AccelerationEnabled& event);
    void onEntityDamageApplied(const events::EntityDamageApplied& event);
    void onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event);
    void onWeaponShot(const events::WeaponShot& event);
    void onBombDetonated(const events::BombDetonated& event);

private:
    struct FovTween {
        float (*easing)(const float&, const float&, float, float) = nullptr;
        bool done = false;
        float from = 0.0f;
        float change = 0.0f;
        float value = 0.0f;
        float elapsed = 0.0f;
        float duration = 0.0f;
    };

    void updatePosition(float dt);
    void updateOrientation(float dt);
    void startExplosionShake(const glm::vec3& at, float reach);
    void startFovTween(float (*easing)(const float&, const float&, float, float), float target);
    bool shipAlive() const;

    bool m_enabled = true;
    glm::vec4 m_shipOffset{0.0f};
    grelt::Entity m_ship;
    bool m_flyby = false;
    std::array<CameraShaker, 4> m_shakers{};
    std::array<bool, 4> m_active{};
    std::unique_ptr<FovTween> m_fovTween;
    float m_defaultFov = kDefaultFov;
    std::vector<EventBus::Subscription> m_subscriptions;
    grelt::World* m_world = nullptr;
    // What the boost's timer holds on to: it does nothing once the camera
    // has gone.
    std::shared_ptr<PlayerShipCamera*> m_self;
};

} // namespace zorva
