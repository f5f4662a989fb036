#include "game/ui/common/WindowEventLog.h"

#include "game/app/EventLog.h"
#include "game/ui/common/WindowsStack.h"
#include "tb/TBWidget.h"

namespace zorva {

WindowEventLog::WindowEventLog(EventLog& log) : m_log(log) { tb::TBWidgetListener::AddGlobalListener(this); }

WindowEventLog::~WindowEventLog() { tb::TBWidgetListener::RemoveGlobalListener(this); }

void WindowEventLog::OnWidgetAdded(tb::TBWidget* /*parent*/, tb::TBWidget* child) {
    if (!WindowsStack::isWindow(child) || m_open.contains(child)) {
        return;
    }
    std::string words = std::string(child->GetClassName()) + " " + std::to_string(static_cast<std::uint32_t>(child->GetID()));
    m_log.write("window", "open " + words);
    m_open.emplace(child, std::move(words));
}

void WindowEventLog::OnWidgetDelete(tb::TBWidget* widget) {
    const auto it = m_open.find(widget);
    if (it == m_open.end()) {
        return;
    }
    m_log.write("window", "close " + it->second);
    m_open.erase(it);
}

} // namespace zorva
