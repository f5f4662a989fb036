#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tb/TBWidgetListener.h"

namespace zorva {

class EventLog;

// Writes a "window open CLASS ID" line to the run's event log for every
// window (as WindowsStack takes them) that joins the GUI, and "window close
// CLASS ID" when it is deleted; ID is the widget id's number, 0 for none.
// Windows join the GUI while they are still being made, before their class
// is what it will be, so the opening is written at the start of the next
// engine update. It hears every widget of the toolkit while it lives. Main
// thread only.
class WindowEventLog final : public tb::TBWidgetListener {
public:
    explicit WindowEventLog(EventLog& log);
    ~WindowEventLog() override;
    WindowEventLog(const WindowEventLog&) = delete;
    WindowEventLog& operator=(const WindowEventLog&) = delete;

    void OnWidgetAdded(tb::TBWidget* parent, tb::TBWidget* child) override;
    // A window that dies before its opening was written still says its
    // class: the opening is written as it starts to die.
    bool OnWidgetDying(tb::TBWidget* widget) override;
    void OnWidgetDelete(tb::TBWidget* widget) override;

    // Writes the openings not written yet.
    void writeOpenings();

private:
    void writeOpening(const tb::TBWidget* window);

    EventLog& m_log;
    // Each open window's words, kept from its opening: a widget being
    // deleted no longer answers for its own class.
    std::unordered_map<const tb::TBWidget*, std::string> m_open;
    std::vector<const tb::TBWidget*> m_joined;
    // Lets a posted writeOpenings find out that the log went meanwhile.
    std::shared_ptr<WindowEventLog*> m_self;
};

} // namespace zorva
