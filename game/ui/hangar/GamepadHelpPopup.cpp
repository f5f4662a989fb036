/*
 * Loads and shows the help layout on construction, then closes it on the confirm button unless the
 * popup is already dying.
 */
#include "game/ui/hangar/GamepadHelpPopup.h"

namespace zorva {

GamepadHelpPopup::GamepadHelpPopup() {
    loadLayout(kLayout);
    show();
}

bool GamepadHelpPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == tb::TBID("btn_ok") &&
        !GetIsDying()) {
        Close();
        return true;
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva
