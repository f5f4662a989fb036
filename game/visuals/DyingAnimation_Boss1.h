#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "game/visuals/DyingAnimation_BigShip.h"

namespace zorva {

// The flame boss's animated death: the big ship's chain of flame bursts
// over its explosion points (starting after 0.8 s), a hard kick at the
// start, then a spin about its long axis and a little thrust every frame.
class DyingAnimation_Boss1 final : public DyingAnimation_BigShip {
public:
    static constexpr const char* kEffect = "data/vfx/explosions/expl_flame_01.vfx";
    static constexpr float kStartDelay = 0.8f;
    static constexpr float kInitialTorque = 380.0f;
    static constexpr float kSpinTorque = 100.0f;
    static constexpr float kThrust = 4.0f;

    DyingAnimation_Boss1(grelt::World& world, grelt::Entity ship, const std::vector<glm::vec3>& points,
                         float explosionScale);
    void update(float dt) override;
};

} // namespace zorva
