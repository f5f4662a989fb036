/*
 * Follows each window from joining the GUI to its deletion and logs both ends. A joining window
 * waits in m_joined until a posted task, or its own death, writes its opening and moves it to
 * m_open; deletion then writes the closing from the words kept there.
 */
#include "game/ui/common/WindowEventLog.h"

#include <algorithm>
#include <cstdint>

#include "game/app/EventLog.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/common/WindowsStack.h"
#include "tb/TBWidget.h"

namespace zorva {

WindowEventLog::WindowEventLog(EventLog& log) : m_log(log), m_self(std::make_shared<WindowEventLog*>(this)) {
    tb::TBWidgetListener::AddGlobalListener(this);
}

WindowEventLog::~WindowEventLog() { tb::TBWidgetListener::RemoveGlobalListener(this); }

void WindowEventLog::OnWidgetAdded(tb::TBWidget* /*parent*/, tb::TBWidget* child) {
    // A window added again while it waits or is open gets no second opening.
    if (!WindowsStack::isWindow(child) || m_open.contains(child) ||
        std::find(m_joined.begin(), m_joined.end(), child) != m_joined.end()) {
        return;
    }
    // Only the first window of a batch posts the task; later ones are written by the same run.
    if (m_joined.empty()) {
        ui::postToEngine([self = std::weak_ptr<WindowEventLog*>(m_self)] {
            if (const std::shared_ptr<WindowEventLog*> log = self.lock()) (*log)->writeOpenings();
        });
    }
    m_joined.push_back(child);
}

void WindowEventLog::writeOpenings() {
    // The list is emptied before writing, because OnWidgetAdded posts a new task only when it
    // finds it empty.
    const std::vector<const tb::TBWidget*> joined = std::move(m_joined);
    m_joined.clear();
    for (const tb::TBWidget* window : joined) writeOpening(window);
}

void WindowEventLog::writeOpening(const tb::TBWidget* window) {
    std::string words =
        std::string(window->GetClassName()) + " " + std::to_string(static_cast<std::uint32_t>(window->GetID()));
    m_log.write("window", "open " + words);
    m_open.emplace(window, std::move(words));
}

bool WindowEventLog::OnWidgetDying(tb::TBWidget* widget) {
    if (const auto joined = std::find(m_joined.begin(), m_joined.end(), widget); joined != m_joined.end()) {
        m_joined.erase(joined);
        writeOpening(widget);
    }
    return false;
}

void WindowEventLog::OnWidgetDelete(tb::TBWidget* widget) {
    if (const auto joined = std::find(m_joined.begin(), m_joined.end(), widget); joined != m_joined.end()) {
        // Gone before the next update: opened and closed at once.
        m_joined.erase(joined);
        writeOpening(widget);
    }
    // Widgets that were never logged as open end here.
    const auto it = m_open.find(widget);
    if (it == m_open.end()) {
        return;
    }
    m_log.write("window", "close " + it->second);
    // Keys are bare addresses, so a stale one could make a new window at that address look already
    // open.
    m_open.erase(it);
}

} // namespace zorva
