/*
 * Moves between idle and pulsing as the watched entity's health crosses the threshold, checked in
 * update(). Without a health component the overlay is hidden.
 */
#include "game/ui/level/DamageOverlayLowHealth.h"

#include <cmath>

#include "engine/world/World.h"
#include "game/gameplay/HealthComponentProcessor.h"

namespace zorva {

DamageOverlayLowHealth::DamageOverlayLowHealth(grelt::World& world, grelt::Entity watched, float threshold)
    : DamageOverlayCommon(world, grelt::Id(kTexture), 1002.0f), m_threshold(threshold),
      m_health(world.findProcessor<HealthComponentProcessor>()), m_watched(watched) {}

void DamageOverlayLowHealth::update(float dt) {
    if (m_health == nullptr || !m_health->has(m_watched)) {
        setVisible(false);
        return;
    }
    if (m_state == IDLE) {
        if (m_health->getHealthPercent(m_watched) > m_threshold) return;
        m_pulseTime = 0.0f;
        setVisible(true);
        m_state = PULSING;
    }
    // The shift by a quarter turn starts the sine at its lowest point: 0.7 * (-1 + 1.5) = 0.35 at
    // time 0, then 1.75 half a period later.
    m_pulseValue = 0.7f * (std::sin(5.0f * m_pulseTime - 1.5707964f) + 1.5f);
    setColor(m_pulseValue);
    m_pulseTime += dt;
    if (m_health->getHealthPercent(m_watched) > m_threshold) {
        m_state = IDLE;
        setVisible(false);
    }
}

} // namespace zorva
