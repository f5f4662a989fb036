#pragma once

#include "game/ui/level/DamageOverlayCommon.h"

namespace zorva {

class HealthComponentProcessor;

// The red pulse while the ship's health is at or below the threshold: it
// starts faint and swings with a period of 2π/5 s, and goes in the frame the
// health rises above the threshold.
class DamageOverlayLowHealth final : public DamageOverlayCommon {
public:
    enum State : int { IDLE = 0, PULSING = 1 };

    DamageOverlayLowHealth(grelt::World& world, grelt::Entity watched, float threshold);

    void update(float dt) override;

    int getState() const { return m_state; }
    // The pulse's value as last worked out (0.35 to 1.75); the sprites show
    // it capped at 1.
    float getPulseValue() const { return m_pulseValue; }

private:
    int m_state = IDLE;
    float m_threshold;
    float m_pulseTime = 0.0f;
    float m_pulseValue = 0.0f;
    HealthComponentProcessor* m_health = nullptr;
    grelt::Entity m_watched;
};

} // namespace zorva
