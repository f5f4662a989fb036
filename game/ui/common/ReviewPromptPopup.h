#pragma once

#include <cstdint>

#include "game/database/GameCurrency.h"
#include "tb/TBWidget.h"

namespace zorva {

// The rate-the-game prompt of the hangar: an assistant asks the player to
// rate the game on the store for 5,000 soft currency, with the answers rate
// now, later and never. It shows at most six times, at least 48 hours
// apart, never with a game pad connected, and never again once rated or
// refused. Its history is the saved game's "m_rateGameState".
class ReviewPromptPopup : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(ReviewPromptPopup, tb::TBWidget);

    // A new prompt on screen, or null when it may not show now (the local
    // clock in whole seconds).
    static ReviewPromptPopup* tryShow();
    // The same at a given moment: the clock injected.
    static ReviewPromptPopup* tryShowAt(std::int64_t nowSeconds);
    static GameCurrency getReward();

    ReviewPromptPopup();

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    // An answer was taken; later taps are ignored.
    bool isClosing() const { return m_closing; }
    // The player chose to rate: the hangar shows the bonus when it dies.
    bool isRewarded() const { return m_rewarded; }

private:
    void enter();
    void leave();

    bool m_closing = false;
    bool m_rewarded = false;
};

} // namespace zorva
