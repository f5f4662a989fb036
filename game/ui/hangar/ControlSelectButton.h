#pragma once

#include <functional>
#include <string>

#include "tb/TBWidgetListener.h"

namespace tb {
class TBImageWidget;
class TBWidget;
}

namespace zorva {

// One steering choice of the options window: a layout that acts as a
// button. A click anywhere inside it chooses it, except on a real button
// placed inside, which keeps its own action. It is not a widget: it hears
// every widget event while it lives. Its layout's "img" shows the on or off
// picture and its "txt_title" is dimmed while it is not chosen.
class ControlSelectButton : public tb::TBWidgetListener {
public:
    ControlSelectButton(tb::TBWidget* layout, std::string offImage, std::string onImage);
    ~ControlSelectButton() override;
    ControlSelectButton(const ControlSelectButton&) = delete;
    ControlSelectButton& operator=(const ControlSelectButton&) = delete;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    tb::TBWidget* getLayout() const { return m_layout; }

    // Never consumes the event: it goes on to its normal handling.
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

    std::function<void(ControlSelectButton&)> onClick;

private:
    std::string m_offImage;
    std::string m_onImage;
    tb::TBWidget* m_layout;
    tb::TBImageWidget* m_image;
    bool m_selected = false;
};

} // namespace zorva
