#pragma once

#include <cstddef>
#include <unordered_set>

#include "tb/TBWidgetListener.h"

namespace zorva {

// Answers one question for a UI root (the level interface, the galaxy map,
// the hangar): is a window open anywhere in the GUI right now? It hears
// every widget of the toolkit as a global listener, takes each window the
// moment it is added to a parent and forgets it when it is deleted. Windows
// are the toolkit's windows (every popup of the game is one) and the few
// full-screen classes that act as windows without being one. A hidden window
// still counts; windows made before the tracker are not seen. Main thread
// only.
class WindowsStack final : public tb::TBWidgetListener {
public:
    WindowsStack();
    ~WindowsStack() override;
    WindowsStack(const WindowsStack&) = delete;
    WindowsStack& operator=(const WindowsStack&) = delete;

    std::size_t count() const { return m_trackedWindows.size(); }
    bool empty() const { return m_trackedWindows.empty(); }

    // Whether the tracker takes this widget for a window.
    static bool isWindow(const tb::TBWidget* widget);

    void OnWidgetDelete(tb::TBWidget* widget) override;
    void OnWidgetAdded(tb::TBWidget* parent, tb::TBWidget* child) override;

private:
    std::unordered_set<const tb::TBWidget*> m_trackedWindows;
};

} // namespace zorva
