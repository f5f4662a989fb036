#pragma once

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// The Game Center page this platform shows in place of the platform's own:
// the local player's best score on each leaderboard (view state 0) or the
// completion of each achievement (view state 1), a row each, named in the
// player's language, the figures written as the language writes them. The
// window takes the size of its rows as far as the screen allows; past that
// the rows scroll. An empty record says so.
class GameServicesPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(GameServicesPopup, DefaultWindow);

    static constexpr int kLeaderboards = 0;
    static constexpr int kAchievements = 1;

    // Opens at once over the GUI root; the toolkit deletes it.
    explicit GameServicesPopup(int viewState);
    // The presenter the platform hooks call: a new popup on that page.
    static void present(int viewState);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
};

} // namespace zorva
