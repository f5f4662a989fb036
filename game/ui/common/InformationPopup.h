#pragma once

#include <functional>

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// The stock message box: an information (kind 0: "btn_ok") or a confirmation
// (kind 1: "btn_ok" and "btn_cancel") with the text in "txt_info". Callers
// assign the callbacks right after creating it; an empty one is skipped.
class InformationPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(InformationPopup, DefaultWindow);

    enum Kind { INFO = 0, CONFIRMATION = 1 };

    // Any other kind loads no layout. Opens at once over the GUI root.
    explicit InformationPopup(int kind);

    static InformationPopup* createInfo(const char* text);
    static InformationPopup* createInfoWithKey(const tb::TBID& key);
    static InformationPopup* createConfirmation(const char* text);
    static InformationPopup* createConfirmationWithKey(const tb::TBID& key);
    static void setInfoText(tb::TBWidget* popup, const char* text);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    // "btn_ok" runs onOk, "btn_cancel" onCancel, then the popup closes; any
    // closing runs onClosed when the popup dies.
    std::function<void()> onOk;
    std::function<void()> onCancel;
    std::function<void()> onClosed;
};

} // namespace zorva
