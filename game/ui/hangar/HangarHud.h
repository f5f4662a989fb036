#pragma once

#include <cstdint>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/ui/hangar/HangarTopHudCommon.h"
#include "game/ui/hangar/ShipsViewHost.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetListener.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

class HangarHost;

// The hangar's HUD: the top bar (level, soft currency, quests, settings,
// close), the daily gift, and the bottom panel (shop, inventory, ships,
// play). It is the hangar's full-screen window stack: every hangar screen
// opens from here. The back action (the close button, Escape) leaves the
// ships view, pops the top screen, or asks before going to the main menu;
// it does nothing while the hangar's input is off. Game-pad focus is kept
// on sensible buttons as it moves between the bars. The ships view it
// stacks asks it, as its host, for the screens over the ship and passes
// browsing and the preview on to the scene.
class HangarHud : public tb::TBWidget,
                  public HangarTopHudCommon,
                  public tb::TBWidgetListener,
                  public ShipsViewHost {
public:
    TBOBJECT_SUBCLASS(HangarHud, tb::TBWidget);

    static constexpr const char* kLayout = "data/gui/hangar/hud_default.tb.txt";

    explicit HangarHud(HangarHost* scene);
    ~HangarHud() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;

    // False, doing nothing, while the GUI's input is off.
    bool handleBackButtonPressed();
    // Slides the bottom buttons (and with the top bar, its widgets) in.
    void playIntroAnimation(bool withTopBar);
    void restoreFocus();

    void pushFullScreenWindow(FullScreenWindow* window, bool showBackground) override;
    FullScreenWindow* popFullScreenWindow() override;

    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;
    void OnWidgetFocusChanged(tb::TBWidget* widget, bool focused) override;
    bool OnWidgetDying(tb::TBWidget* widget) override;

    // ShipsViewHost.
    void browseShips(int step) override;
    void showShipPreview() override;
    void closeShipsView() override;
    void openShipUpgrade() override;
    void openShipUniforms() override;
    void openShipCraft(grelt::Id ship) override;

    FullScreenWindow* getShipsView() const { return shipsView; }
    bool isGiftReadyShown() const { return giftReadyShown; }

private:
    void onSimpleEvent(const events::SimpleEvent& event);
    void onPlayerBoughtShip(const events::PlayerBoughtShip& event);
    void onFullScreenWindowPopped(const events::UiFullScreenWindowPopped& event);
    void onFullScreenWindowShown(const events::UiFullScreenWindowShown& event);
    void onPlayerCraftedShip(const events::PlayerCraftedShip& event);
    void refreshSoftCurrency();
    // An upgrade of the current ship that the player can pay for now.
    void refreshShipsBadge();
    // New items unseen, or a fitted weapon that can be upgraded now.
    void refreshInventoryBadge();
    void claimDailyGift();
    // The gift's list was collected (or its show ended with the hangar):
    // the counter shows the gift's credits from now on.
    void giftCollected();
    void redirectFocus(tb::TBWidget* now);

    tb::TBWidgetSafePointer previousFocus;
    EventBus::Subscription m_simpleEventSubscription;
    EventBus::Subscription m_boughtShipSubscription;
    EventBus::Subscription m_poppedSubscription;
    EventBus::Subscription m_shownSubscription;
    EventBus::Subscription m_craftedSubscription;
    tb::TBWidget* softCurrencyText = nullptr;
    tb::TBWidget* settingsButton = nullptr;
    tb::TBWidget* closeButton = nullptr;
    tb::TBWidget* questsButton = nullptr;
    tb::TBWidget* shipsButton = nullptr;
    tb::TBWidget* inventoryButton = nullptr;
    tb::TBWidgetSafePointer lastHudFocus;
    // The ships view while it is stacked.
    FullScreenWindow* shipsView = nullptr;
    tb::TBWidget* giftButton = nullptr;
    bool giftReadyShown = false;
    // The credits of a gift granted and saved at its claim but not collected
    // yet from its list: the counter leaves them out until then.
    std::int64_t uncollectedGift = 0;
    HangarHost* scene = nullptr;
};

} // namespace zorva
