#pragma once

#include <functional>

#include "engine/core/Id.h"
#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// Confirms buying a ship for soft currency and carries it out: spends, adds
// the ship, makes it current, refits the equipment, marks the new ship for
// the hangar's notice, publishes PlayerBoughtShip and then saves, so that
// the save holds what the quests made of it. The
// confirmation checks again that the ship is affordable and not owned, so a
// balance that dropped meanwhile, or a second confirmation, buys nothing.
class BuyShipDialog : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(BuyShipDialog, DefaultWindow);

    // Opens at once over the GUI root; the toolkit deletes it.
    explicit BuyShipDialog(grelt::Id ship);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    // What "buy coins" runs when the balance fell short meanwhile.
    std::function<void()> onBuyCoins;

private:
    void confirm();

    grelt::Id shipId;
};

} // namespace zorva
