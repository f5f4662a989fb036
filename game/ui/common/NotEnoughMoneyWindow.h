#pragma once

#include <functional>

#include "game/database/GameCurrency.h"
#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// Tells the player how much money a purchase still lacks. In this edition
// (never free-to-play) it only offers to close; the free-to-play edition's
// "buy coins" runs what the window's opener handed it (the hangar's
// currency store) and closes.
class NotEnoughMoneyWindow : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(NotEnoughMoneyWindow, DefaultWindow);

    explicit NotEnoughMoneyWindow(const GameCurrency& price, std::function<void()> buyCoins = {});

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    const GameCurrency& getPrice() const { return m_price; }

private:
    GameCurrency m_price;
    std::function<void()> m_buyCoins;
};

} // namespace zorva
