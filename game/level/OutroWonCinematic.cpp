/*
 * Queues one step that creates the fade, then advances that fade until it finishes and completes
 * the outro.
 */
#include "game/level/OutroWonCinematic.h"

namespace zorva {

OutroWonCinematic::OutroWonCinematic(grelt::World& world) {
    m_steps.add(2.0f, [this, world = &world] {
        m_fade = std::make_unique<utils::ScreenFade>(world, &utils::EaseLinear<float>, 0.0f, 1.0f, 1.0f);
    });
}

OutroWonCinematic::~OutroWonCinematic() = default;

void OutroWonCinematic::update(float dt) {
    if (m_completed) return;
    m_steps.update(dt);
    // A fade created by the step list just above already gets this frame's dt.
    if (m_fade != nullptr) {
        m_fade->update(dt);
        if (m_fade->isFinished()) m_completed = true;
    }
}

} // namespace zorva
