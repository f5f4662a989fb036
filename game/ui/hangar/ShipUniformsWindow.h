#pragma once

#include <functional>

#include "engine/core/Id.h"
#include "game/database/Inventory.h"
#include "game/ui/hangar/FullScreenWindow.h"

namespace zorva {

// The screen that sells the current ship's uniform (skin 1, the pirate
// look) for a recipe of goods and soft currency: the recipe's lines with
// what the player holds, the uniform's bonuses, and the purchase button,
// enabled only while everything is held. The purchase pays exactly the
// recipe, puts the uniform on, runs onPurchased (the HUD that stacked it
// pops it), publishes PirateSkinPurchased and then saves, so that the save
// holds what the quests made of it.
class ShipUniformsWindow : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(ShipUniformsWindow, FullScreenWindow);

    ShipUniformsWindow(grelt::Id ship, int skin);

    void refresh();
    bool canPurchase() const;
    void purchase();
    void focusPurchaseButton();
    void onShow() override;
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    // Runs once the uniform is on, before the news of it.
    std::function<void()> onPurchased;

private:
    grelt::Id shipId;
    Inventory recipe;
    int shieldsBonus = 0;
    int accelerationBonus = 0;
    int cargoBonus = 0;
    int skinNumber = 1;
};

} // namespace zorva
