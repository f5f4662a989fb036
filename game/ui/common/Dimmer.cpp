#include "game/ui/common/Dimmer.h"

namespace zorva {

Dimmer::Dimmer(tb::TBWindow* owner) : m_owner(owner) {}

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
