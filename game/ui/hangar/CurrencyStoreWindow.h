#pragma once

#include "game/ui/hangar/FullScreenWindow.h"

namespace zorva {

// The free-to-play edition's currency store: the five packs of soft
// currency, each bought for real money through the store. The purchase layer
// credits a pack the store confirmed; the store's slot then saves the game
// and congratulates. It stays open for the next purchase.
class CurrencyStoreWindow : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(CurrencyStoreWindow, FullScreenWindow);

    CurrencyStoreWindow();

private:
    tb::TBWidget* mainContainer = nullptr;
};

} // namespace zorva
