#include "game/app/TimedStepList.h"

namespace zorva {

void TimedStepList::add(float delay, std::function<void()> action) {
    m_steps.push_back(TimedStep{delay, std::move(action)});
}

void TimedStepList::update(float dt) {
    if (isFinished()) {
        return;
    }
    m_elapsed += dt;
    if (m_elapsed < m_steps[m_next].delay) {
        return;
    }
    // A copy: the action may add steps, which moves the list.
    const std::function<void()> action = m_steps[m_next].action;
    ++m_next;
    m_elapsed = 0.0f;
    if (action) {
        action();
    }
}

} // namespace zorva
