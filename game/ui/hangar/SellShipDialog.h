#pragma once

#include <functional>

#include "engine/core/Id.h"
#include "game/database/GameCurrency.h"
#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// Shows what an owned ship is worth (Sale::shipWorth) and sells it as one
// transaction (Sale::ship): the current ship, one not owned, and one the
// player could not buy back are refused and pay nothing, and so is a sale
// the game could not save, with the notice a refused purchase shows.
class SellShipDialog : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(SellShipDialog, DefaultWindow);

    // Opens at once over the GUI root; the toolkit deletes it.
    explicit SellShipDialog(grelt::Id ship);
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    // The ship's worth for the installed game state (computed once, when
    // the dialog opens).
    static GameCurrency computeSalePrice(grelt::Id ship);
    const GameCurrency& getSalePrice() const { return salePrice; }

    // Runs once the ship is sold and paid for (the ships view closes).
    std::function<void()> onSold;

private:
    void sell();

    grelt::Id shipId;
    GameCurrency salePrice{0, static_cast<CurrencyKind>(1)};
};

} // namespace zorva
