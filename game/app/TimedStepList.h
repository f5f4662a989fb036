#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace zorva {

// One step of a timed sequence: an action and the seconds to wait for it,
// counted from the moment the step before it fired (from the start for the
// first).
struct TimedStep {
    float delay = 0.0f;
    std::function<void()> action;
};

// Timed actions one after another, advanced by a frame time: cinematics
// and the HUD's banners script their sequences with it. At most one step
// fires per update and the time past its delay is dropped, so step k fires
// at the sum of the delays up to it plus up to one frame per step. Actions
// may add steps. Main thread only.
class TimedStepList {
public:
    TimedStepList() = default;
    explicit TimedStepList(std::vector<TimedStep> steps) : m_steps(std::move(steps)) {}

    void add(float delay, std::function<void()> action);
    void update(float dt);

    bool isFinished() const { return m_next >= m_steps.size(); }
    std::size_t nextStep() const { return m_next; }
    std::size_t size() const { return m_steps.size(); }

private:
    std::vector<TimedStep> m_steps;
    std::size_t m_next = 0;
    float m_elapsed = 0.0f;
};

} // namespace zorva
