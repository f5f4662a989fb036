#include "game/ui/common/Dimmer.h"

namespace zorva {

Dimmer::Dimmer(tb::TBWindow* owner) : m_owner(owner) {}

void Dimmer::OnProcess() {
    tb::TBDimmer::OnProcess();
    // A window that went without its dimmer (its opening cut short for want
    // of memory) must not leave it swallowing every click over the screen.
    if (m_owner.Get() == nullptr && !GetIsDying()) Die();
}

bool Dimmer::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK) {
        return false;
    }
    if (closeOnClick) {
        if (tb::TBWindow* owner = getOwner()) owner->Close();
    }
    return true;
}

} // namespace zorva
