#pragma once

#include <array>

#include <glm/vec3.hpp>

#include "game/visuals/DyingAnimation_BigShip.h"

namespace zorva {

// The weapon boss's animated death: the big ship's chain of flame bursts
// (scale 30, from the start) over seven fixed points of its hull, the third
// spot twice, after a kick that sets it tumbling.
class DyingAnimation_Boss2 final : public DyingAnimation_BigShip {
public:
    static constexpr const char* kEffect = "data/vfx/explosions/expl_flame_01.vfx";
    static constexpr float kExplosionScale = 30.0f;
    static constexpr float kTorque = 64.0f;
    static const std::array<glm::vec3, 7> kPoints;

    DyingAnimation_Boss2(grelt::World& world, grelt::Entity ship);
};

} // namespace zorva
