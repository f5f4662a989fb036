/*
 * Handles the about box's two buttons, one closing it and one opening the privacy policy link, and
 * hides the latter on TV devices.
 */
#include "game/ui/hangar/AboutWindow.h"

#include "game/online/PlatformServices.h"
#include "game/ui/common/UiHelpers.h"

namespace zorva {

const char* AboutWindow::privacyPolicyUrl() { return ZORVA_PRIVACY_POLICY_URL; }

AboutWindow::AboutWindow() {
    loadLayout(kLayout);
    if (platform::isTvDevice()) {
        // Gone rather than invisible, so the hidden button takes no room in the layout. This comes
        // before focusFirst, which picks the starting focus.
        if (tb::TBWidget* privacy = GetWidgetByID(tb::TBID("btn_privacy"))) {
            privacy->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        }
    }
    focusFirst();
    tb::TBWidget::SetAutoFocusState(true);
}

bool AboutWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        if (ev.target->GetID() == tb::TBID("btn_ok")) {
            Close();
            return true;
        }
        if (ev.target->GetID() == tb::TBID("btn_privacy")) {
            utils::openLink(privacyPolicyUrl());
            return true;
        }
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva
