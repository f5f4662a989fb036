/*
 * Plays the flash as a state machine: hit() leaves idle, and update() steps through fading in,
 * holding and fading out, back to idle. The tween exists only in the two fading states, so their
 * cases use it without a check.
 */
#include "game/ui/level/DamageOverlayShields.h"

namespace zorva {

DamageOverlayShields::DamageOverlayShields(grelt::World& world, grelt::Entity watched)
    : DamageOverlayCommon(world, grelt::Id(kTexture), 1001.0f), m_watched(watched) {}

void DamageOverlayShields::hit() {
    if (m_state != IDLE) return;
    m_state = FADING_IN;
    setVisible(true);
    m_eased = std::make_unique<utils::Tween<float>>(&utils::EaseOut<float>, 0.0f, 1.0f, 0.2f);
}

void DamageOverlayShields::update(float dt) {
    if (m_eased) m_eased->update(dt);
    switch (m_state) {
    case FADING_IN:
        setColor(m_eased->current);
        if (m_eased->done) {
            m_holdTimer = 0.5f;
            m_state = HOLDING;
            m_eased.reset();
        }
        break;
    case HOLDING:
        m_holdTimer -= dt;
        if (m_holdTimer <= 0.0f) {
            m_state = FADING_OUT;
            // The tween takes a start and a change, not an end: 1 and -1 run from full brightness
            // down to 0.
            m_eased = std::make_unique<utils::Tween<float>>(&utils::EaseLinear<float>, 1.0f, -1.0f, 0.4f);
        }
        break;
    case FADING_OUT:
        setColor(m_eased->current);
        if (m_eased->done) {
            m_state = IDLE;
            setVisible(false);
            m_eased.reset();
        }
        break;
    default:
        break;
    }
}

} // namespace zorva
