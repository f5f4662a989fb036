#pragma once

#include <memory>
#include <vector>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/ui/hangar/FullScreenWindow.h"
#include "tb/TBAnimation.h"

namespace grelt {
class World;
}

namespace tb {
class TBImageWidget;
}

namespace zorva {

class FadeAnimationChain;
struct ShopItemInfo;

// The hangar's shop: a button per buyable goods item and, for the selected
// one, its picture, name, description, weapon figures, price and the buy
// button (or why it is locked). Buying goes through a confirmation that also
// takes the quantity of loot boxes. Its delayed steps wait for updates of
// the world it is shown in (the hangar's).
class ShopScreen : public FullScreenWindow, public tb::TBAnimationListener {
public:
    TBOBJECT_SUBCLASS(ShopScreen, FullScreenWindow);

    ShopScreen(const std::vector<const ShopItemInfo*>& items, grelt::World* world);
    ~ShopScreen() override;

    // Selecting the item already selected does nothing.
    void selectItem(const ShopItemInfo* item);
    // The confirmation for the selected item, or the not-enough-money window.
    void buySelectedItem();
    void animateSelectedItem();
    void animateDescription();

    const ShopItemInfo* getSelectedItem() const { return selectedItem; }

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void onHide() override;
    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

private:
    void onSimpleEvent(const events::SimpleEvent& event);
    void showWeaponParameters(const ShopItemInfo& item);
    void showLockState(const ShopItemInfo& item);

    grelt::World* world = nullptr;
    tb::TBWidget* buyButton = nullptr;
    tb::TBWidget* lockText = nullptr;
    const ShopItemInfo* selectedItem = nullptr;
    tb::TBImageWidget* picture = nullptr;
    tb::TBWidget* itemList = nullptr;
    tb::TBWidget* priceLayout = nullptr;
    tb::TBWidget* descriptionText = nullptr;
    tb::TBWidget* nameText = nullptr;
    tb::TBAnimationObject* pictureAnimation = nullptr;
    bool picturePlaced = false;
    tb::TBRect pictureRest;
    std::unique_ptr<FadeAnimationChain> descriptionFade;
    EventBus::Subscription simpleEventSubscription;
    // Tasks posted for a later update find out through this whether the
    // screen still exists.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace zorva
