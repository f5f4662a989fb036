/*
 * Each update centres the crosshair image on the aim point that updateAim returns and keeps the
 * image's size as it is.
 */
#include "game/ui/level/PlainLevelHud.h"

#include "game/ui/controls/PlayerShipControlsState.h"

namespace zorva {

void PlainLevelHud::update(PlayerShipControlsState& state) {
    const glm::vec2 at = updateAim(state);
    if (tb::TBWidget* aim = aimImage()) {
        const tb::TBRect& r = aim->GetRect();
        aim->SetRect(tb::TBRect(static_cast<int>(at.x) - r.w / 2, static_cast<int>(at.y) - r.h / 2, r.w, r.h));
    }
}

} // namespace zorva
