#pragma once

#include <array>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/visuals/DyingAnimation_BigShip.h"

namespace zorva {

// The transport (visuals id "transport_1"). Its children "flame_1" to
// "flame_3" are paused at its first update and catch fire by health: two of
// them (a and b, a random pick made when the visuals are made) from 0.66 down
// to 0.33, the third (c) at 0.33 and below. Nothing puts a flame out, so a
// transport hit from above 0.66 to below 0.33 at once burns with c alone.
// START_DYING is a chain of four explosions over its hull
// (DyingAnimation_Transport1); EXPLODE throws debris from its mesh and blows
// up with an explosion that hurts the player's side within 30 units by 80.
class NpcShipVisuals_Transport_1 final : public Visuals {
public:
    static constexpr float kExplosionRadius = 30.0f;
    static constexpr float kExplosionDamage = 80.0f;

    NpcShipVisuals_Transport_1(grelt::World& world, grelt::Entity entity);

    void setEnginesEnabled(bool) override {}
    void update(float dt) override;
    void onEvent(VisualsEvent event, std::function<void()> onDone) override;

    // The order in which the flames catch fire: a, b, then c.
    const std::array<int, 3>& flameOrder() const { return m_order; }

private:
    grelt::World& m_world;
    grelt::Entity m_entity;
    std::array<grelt::Entity, 3> m_flames{};
    bool m_initialised = false;
    std::array<int, 3> m_order{0, 1, 2};
};

// The transport's chain: large flame explosions (scale 11 to 14) at the
// given points of its hull, starting at once, and a spin to one side or the
// other.
class DyingAnimation_Transport1 final : public DyingAnimation_BigShip {
public:
    DyingAnimation_Transport1(grelt::World& world, grelt::Entity entity, const std::vector<glm::vec3>& points);
};

} // namespace zorva
