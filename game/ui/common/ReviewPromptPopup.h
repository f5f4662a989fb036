#pragma once

#include <cstdint>

#include "game/database/GameCurrency.h"
#include "tb/TBWidget.h"

namespace grelt {
class World;
}

namespace zorva {

// The rate-the-game prompt of the hangar: an assistant asks the player to
// rate the game on the store for 5,000 soft currency, with the answers rate
// now, later and never. It shows at most six times, at least 48 hours
// apart, never with a game pad connected, and never again once rated or
// refused. Its history is the saved game's "m_rateGameState".
class ReviewPromptPopup : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(ReviewPromptPopup, tb::TBWidget);

    // A new prompt on screen over the world it is shown in (its entrance
    // waits for that world's next update), or null when it may not show now
    // (the local clock in whole seconds).
    static ReviewPromptPopup* tryShow(grelt::World* world);
    // The same at a given moment: the clock injected.
    static ReviewPromptPopup* tryShowAt(grelt::World* world, std::int64_t nowSeconds);
    static GameCurrency getReward();

    explicit ReviewPromptPopup(grelt::World* world);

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
