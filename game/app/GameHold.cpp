/*
 * Counts the holds on one game and calls back when the count leaves zero and when it returns
 * there. A hold has only a weak pointer to the set's record, so endAll cuts off every earlier hold
 * by swapping the record. The callback moves to the new record, and counting goes on there.
 */
#include "game/app/GameHold.h"

#include <new>
#include <utility>

#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"

namespace zorva {

GameHold::Set::Set(std::function<void()> changed)
    : m_record(std::make_shared<Record>()), m_spare(std::make_shared<Record>()) {
    m_record->changed = std::move(changed);
}

GameHold GameHold::Set::take() {
    const bool first = m_record->held == 0;
    ++m_record->held;
    GameHold hold(m_record);
    // The count is already raised here, so any() reads true inside the callback.
    if (first && m_record->changed) m_record->changed();
    return hold;
}

void GameHold::Set::endAll() {
    const bool had = m_record->held > 0;
    // The old record goes with its holds: they point at it only weakly.
    std::shared_ptr<Record> next = m_spare != nullptr ? std::move(m_spare) : std::make_shared<Record>();
    next->changed = std::move(m_record->changed);
    m_record = std::move(next);
    try {
        m_spare = std::make_shared<Record>();
    } catch (const std::bad_alloc&) {
        // Made by the next end instead, if it can be.
    }
    // Runs after the swap, so any() is false inside the callback. Three holds ended here make one
    // call, not three.
    if (had && m_record->changed) m_record->changed();
}

GameHold::GameHold(GameHold&& other) noexcept : m_record(std::move(other.m_record)) { other.m_record.reset(); }

GameHold& GameHold::operator=(GameHold&& other) noexcept {
    if (this != &other) {
        release();
        m_record = std::move(other.m_record);
        other.m_record.reset();
    }
    return *this;
}

GameHold::~GameHold() { release(); }

GameHold GameHold::take() {
    GameFlow* flow = services().flow;
    return flow != nullptr ? flow->holdGame() : GameHold();
}

std::shared_ptr<GameHold> GameHold::share() { return std::make_shared<GameHold>(take()); }

void GameHold::release() {
    const std::shared_ptr<Set::Record> record = m_record.lock();
    // Cleared before counting down, so a second release, such as the destructor's, does nothing.
    m_record.reset();
    if (record == nullptr || record->held <= 0) return;
    --record->held;
    if (record->held == 0 && record->changed) record->changed();
}

bool GameHold::isHeld() const { return !m_record.expired(); }

} // namespace zorva
