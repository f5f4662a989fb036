#include "game/ui/common/WindowsStack.h"

#include "game/ui/common/ReviewPromptPopup.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "tb/TBWindow.h"

namespace zorva {

// Screens of the layers above that behave as windows; their type ids need
// only the names, so this folder never includes them.
class NarrativeFullScreenWindow;
class LocationDetailsWindow;

WindowsStack::WindowsStack() {
    m_trackedWindows.max_load_factor(1.0f);
    tb::TBWidgetListener::AddGlobalListener(this);
}

WindowsStack::~WindowsStack() { tb::TBWidgetListener::RemoveGlobalListener(this); }

bool WindowsStack::isWindow(const tb::TBWidget* widget) {
    return widget != nullptr &&
           (widget->IsOfType<tb::TBWindow>() || widget->IsOfTypeId(tb::GetTypeId<NarrativeFullScreenWindow>()) ||
            widget->IsOfType<SaveLoadWindow>() || widget->IsOfType<ReviewPromptPopup>() ||
            widget->IsOfTypeId(tb::GetTypeId<LocationDetailsWindow>()));
}

void WindowsStack::OnWidgetDelete(tb::TBWidget* widget) { m_trackedWindows.erase(widget); }

void WindowsStack::OnWidgetAdded(tb::TBWidget* /*parent*/, tb::TBWidget* child) {
    if (isWindow(child)) {
        m_trackedWindows.insert(child);
    }
}

} // namespace zorva
