/*
 * Turns a group of widgets into one selectable choice by listening to global widget events and
 * filtering out those outside its layout. A click that passes the filters only runs onClick; the
 * look changes when the owner calls setSelected. The layout and image are plain pointers, so the
 * widgets must outlive this object's use of them.
 */
#include "game/ui/hangar/ControlSelectButton.h"

#include "tb/TBButton.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidget.h"

namespace zorva {

ControlSelectButton::ControlSelectButton(tb::TBWidget* layout, std::string offImage, std::string onImage)
    : m_offImage(std::move(offImage)), m_onImage(std::move(onImage)), m_layout(layout),
      m_image(layout != nullptr ? layout->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img")) : nullptr) {
    if (m_image != nullptr) m_image->SetImage(m_offImage.c_str());
    tb::TBWidgetListener::AddGlobalListener(this);
}

// The global list refers to this object, so it must be taken off before it is destroyed.
ControlSelectButton::~ControlSelectButton() { tb::TBWidgetListener::RemoveGlobalListener(this); }

void ControlSelectButton::setSelected(bool selected) {
    m_selected = selected;
    if (m_layout != nullptr) {
        if (tb::TBWidget* title = m_layout->GetWidgetByID(tb::TBID("txt_title"))) {
            title->SetState(tb::WIDGET_STATE_DISABLED, !selected);
        }
    }
    if (m_image != nullptr) m_image->SetImage((selected ? m_onImage : m_offImage).c_str());
}

bool ControlSelectButton::OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || m_layout == nullptr || widget == nullptr) {
        return false;
    }
    if (widget != m_layout && !m_layout->IsAncestorOf(widget)) {
        return false;
    }
    // Checked on the clicked widget itself, so a button inside the layout does not also select the
    // choice.
    if (widget->IsOfType<tb::TBButton>()) {
        return false;
    }
    if (onClick) {
        // The handler may replace this very object's callback.
        const std::function<void(ControlSelectButton&)> handler = onClick;
        handler(*this);
    }
    return false;
}

} // namespace zorva
