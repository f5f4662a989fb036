#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tb/TBTypedObject.h"

namespace tb {
class TBWidget;
}

namespace zorva {

class FullScreenWindow;

// The stack of full-screen windows under a HUD's top bar, the base of the
// hangar and galaxy-map HUDs. It keeps at most one window of each class,
// shows the full-screen background under the windows while the top one asks
// for it, hides the HUD's "bottom_panel" and "captions_content" while any
// window is stacked, fades windows in and out, plays the popup sounds and
// publishes UiFullScreenWindowShown / UiFullScreenWindowPopped for every
// push and pop. Popups are not part of it; they open over it. The windows
// and the background belong to the GUI tree.
class HangarTopHudCommon {
public:
    struct Entry {
        FullScreenWindow* window = nullptr;
        bool showBackground = false;
    };

    HangarTopHudCommon() = default;
    virtual ~HangarTopHudCommon() { *m_alive = false; }
    HangarTopHudCommon(const HangarTopHudCommon&) = delete;
    HangarTopHudCommon& operator=(const HangarTopHudCommon&) = delete;

    // Takes a new window not yet in the GUI and stacks and shows it, or, when
    // a window of its class is already stacked, makes it die and changes
    // nothing else. A window that runs out of memory on its way in dies
    // unopened, the screen under it left as it was, and the failure goes on.
    virtual void pushFullScreenWindow(FullScreenWindow* window, bool showBackground);
    // The popped window, already fading out to die (not to be kept); null
    // on an empty stack, which does nothing.
    virtual FullScreenWindow* popFullScreenWindow();

    // No stacked window answers the type test for the type.
    bool noWindowOfType(tb::TB_TYPE_ID type) const;
    // The currency store exists only in the free-to-play edition; in the
    // other one this does nothing. It opens once the store's product list
    // is in, under the modal spinner; a store that cannot answer shows the
    // store error instead.
    void showCurrencyStoreWindow();
    // What a "buy coins" button of a window over this HUD runs: the store,
    // while the HUD lives.
    std::function<void()> currencyStoreOpener();
    // The player's statistics, unless they are stacked already.
    void showPlayerStatsWindow();

    bool isStackEmpty() const { return stack.empty(); }
    // Null on an empty stack.
    FullScreenWindow* getTopWindow() const { return stack.empty() ? nullptr : stack.back().window; }
    std::size_t stackSize() const { return stack.size(); }
    tb::TBWidget* getBackground() const { return background; }

protected:
    // The top bar's quests button badge: lit while a completed quest waits
    // to be claimed.
    static void refreshQuestsBadge(tb::TBWidget* questsButton);

    tb::TBWidget* background = nullptr;
    std::vector<Entry> stack;
    tb::TBWidget* softCurrencyContainer = nullptr;

private:
    // The top bar's height; a layout without "hud_top_bgr" counts as 0,
    // said once per HUD.
    int topBarHeight();
    bool m_reportedNoTopBar = false;
    // Store answers that come after the HUD went find out through this.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zorva
