#pragma once

#include <string>
#include <unordered_map>

#include "tb/TBWidgetListener.h"

namespace zorva {

class EventLog;

// Writes a "window open CLASS ID" line to the run's event log when a window
// (as WindowsStack takes them) joins the GUI, and "window close CLASS ID"
// when it is deleted; ID is the widget id's number, 0 for none. It hears
// every widget of the toolkit while it lives. Main thread only.
class WindowEventLog final : public tb::TBWidgetListener {
public:
    explicit WindowEventLog(EventLog& log);
    ~WindowEventLog() override;
    WindowEventLog(const WindowEventLog&) = delete;
    WindowEventLog& operator=(const WindowEventLog&) = delete;

    void OnWidgetAdded(tb::TBWidget* parent, tb::TBWidget* child) override;
    void OnWidgetDelete(tb::TBWidget* widget) override;

private:
    EventLog& m_log;
    // Each open window's words, kept from its opening: a widget being
    // deleted no longer answers for its own class.
    std::unordered_map<const tb::TBWidget*, std::string> m_open;
};

} // namespace zorva
