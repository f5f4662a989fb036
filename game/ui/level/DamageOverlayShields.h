#pragma once

#include <memory>

#include "game/app/Easing.h"
#include "game/ui/level/DamageOverlayCommon.h"

namespace zorva {

// The red flash of a hit on the ship: 0.2 s up, 0.5 s held, 0.4 s down.
// A hit during a flash is part of it.
class DamageOverlayShields final : public DamageOverlayCommon {
public:
    enum State : int { FADING_IN = 0, HOLDING = 1, FADING_OUT = 2, IDLE = 3 };

    DamageOverlayShields(grelt::World& world, grelt::Entity watched);

    void hit();
    void update(float dt) override;

    int getState() const { return m_state; }

private:
    float m_holdTimer = 0.0f;
    int m_state = IDLE;
    grelt::Entity m_watched;
    std::unique_ptr<utils::Tween<float>> m_eased;
};

} // namespace zorva
