#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "game/ai/ShieldBeam.h"
#include "game/app/IEntityController.h"

namespace grelt {
class World;
}

namespace zorva {

// The brain of one defender drone of a drone carrier ("native_code" class
// "DroneDefender", data {"rayMtlLib", "rayMtlID", "impact"}). The carrier
// launches it, gives it its shield as target and a wait; until the wait
// runs out the drone drifts on its launch kick and cannot be hurt. Then it
// stops (outside the shield, where the player's shots reach it), turns its
// nose to the shield and beams a ray onto it, the ray
// re-placed whenever the drone has moved more than 0.01 since. When the drone
// goes, its ray and impact go with it (inside an update, at the world's safe
// point).
class DroneDefender final : public IEntityController {
public:
    static inline const RObject::TypeInfoOf<DroneDefender> MyTypeInfo{"DroneDefender"};

    enum State : std::int32_t { WAITING = 0, AWAKE = 1 };

    static constexpr float kFacingCoeff = 14.0f;
    static constexpr float kRayMoveThreshold = 0.01f;
    // How far from its shield's centre a drone holds its station at least,
    // in shield radii: clear enough of the shield that shots from the
    // drone's side of it reach the drone.
    static constexpr float kStationRadii = 1.5f;

    DroneDefender();
    ~DroneDefender() override;

    const TypeInfo& getTypeInfo() const override { return MyTypeInfo; }
    void init(grelt::World* world, grelt::Entity entity, const Json::Value& data) override;
    void onUpdate(float dt) override;
    void onDestroying() override;

    // Set by the carrier right after the launch, before init.
    void setTarget(grelt::Entity shield) { m_target = shield; }
    void setWaitTime(float seconds) { m_waitTime = seconds; }

    grelt::Entity getTarget() const { return m_target; }
    float getWaitTime() const { return m_waitTime; }
    std::int32_t getState() const { return m_state; }
    grelt::Entity getRay() const { return m_beam.getRay(); }
    grelt::Entity getImpact() const { return m_beam.getImpact(); }
    // How often the ray has been placed since the drone woke.
    std::int32_t getRayPlacements() const { return m_rayPlacements; }

private:
    void wake();
    // A drone within its station's distance of the shield's centre (come to
    // rest there, or pushed) moves out to it, along the line from the
    // centre.
    void holdStationOutside();
    void updateRayOrientation();

    grelt::World* m_world = nullptr;
    grelt::Entity m_entity;
    grelt::Entity m_target;
    float m_waitTime = 0.0f;
    grelt::Id m_rayMtlLib;
    grelt::Id m_rayMtlId;
    grelt::Id m_impactMesh;
    ShieldBeam m_beam;
    std::int32_t m_state = WAITING;
    glm::vec3 m_lastRayPosition{0.0f};
    std::int32_t m_rayPlacements = 0;
};

} // namespace zorva
