#pragma once

#include <glm/vec3.hpp>

#include "game/app/Geometry.h"
#include "game/gameplay/AIAgentState.h"

namespace zorva {

// A window of an agent's facing on its target (a volley once the facing lies
// strictly between `low` and `high`), met at any moment of a frame rather
// than only at its end: the turn since the frame before is swept, so a boss
// that turns through the window within one long frame meets it as it would
// in three short ones. The first look after a reset has no turn to sweep.
class FacingWindow {
public:
    FacingWindow(float low, float high) : m_low(low), m_high(high) {}

    void reset() { m_seen = false; }

    bool met(const AIAgentState& state) {
        const bool now = state.facingTarget > m_low && state.facingTarget < m_high;
        const bool before = m_seen;
        const glm::vec3 headingBefore = m_heading;
        const glm::vec3 towardBefore = m_toward;
        m_seen = true;
        m_heading = state.direction;
        m_toward = state.toTarget;
        // A state without its headings (a hand-set facing) has no turn to
        // sweep.
        if (now || !before || !isUnit(headingBefore) || !isUnit(towardBefore) || !isUnit(state.direction) ||
            !isUnit(state.toTarget)) {
            return now;
        }
        const utils::FacingRange range = utils::sweptFacing(headingBefore, towardBefore, state.direction, state.toTarget);
        return range.most > m_low && range.least < m_high;
    }

private:
    static bool isUnit(const glm::vec3& v) {
        const float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
        return length2 > 0.98f && length2 < 1.02f;
    }

    float m_low;
    float m_high;
    bool m_seen = false;
    glm::vec3 m_heading{0.0f};
    glm::vec3 m_toward{0.0f};
};

} // namespace zorva
