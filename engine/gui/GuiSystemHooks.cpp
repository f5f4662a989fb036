/*
 * Answers the toolkit's time and density questions through two stored callables, which the
 * constructor fills with defaults when it gets empty ones and setClock() never empties, so they
 * are called without a check.
 */
#include "engine/gui/GuiSystemHooks.h"

#include <chrono>

#include "engine/platform/Platform.h"

namespace grelt {

GuiSystemHooks::GuiSystemHooks(Clock clock, DpiSource dpi) : m_clock(std::move(clock)), m_dpiSource(std::move(dpi)) {
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!m_dpiSource) {
        m_dpiSource = [] { return platform::getScreenDPI(); };
    }
}

void GuiSystemHooks::setClock(Clock clock) {
    if (clock) {
        m_clock = std::move(clock);
    }
}

double GuiSystemHooks::GetTimeMS() {
    // The division is done on integers, so part milliseconds are dropped: 16700 microseconds give
    // 16.0.
    return static_cast<double>(m_clock() / 1000);
}

void GuiSystemHooks::RescheduleTimer(double fire_time) {
    // Messages are delivered by GuiManager::update every frame.
    (void)fire_time;
}

int GuiSystemHooks::GetDPI() {
    // A flag rather than a test for 0, so a source that answers 0 is also asked just once.
    if (!m_dpiRead) {
        m_dpi = m_dpiSource();
        m_dpiRead = true;
    }
    return m_dpi;
}

bool GuiSystemHooks::ClipboardSetText(const char* text) {
    (void)text;
    return false;
}

bool GuiSystemHooks::ClipboardGetText(char* buffer, int size) {
    (void)buffer;
    (void)size;
    return false;
}

}  // namespace grelt
