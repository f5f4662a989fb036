/*
 * Shows what a craftable ship costs in resources and offers two ways to get it: crafting it, or
 * buying a blueprint product in the store. refresh redraws everything from the ship's record and
 * the recipe, both on construction and on each onShow. The store path is asynchronous: buyShip
 * shows a spinner and requests the products, and the answer leads to openOffer, which picks the
 * popup. Crafting goes straight through Purchase and needs no answer from elsewhere.
 */
#include "game/ui/hangar/CraftShipWindow.h"

#include "game/app/Events.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/database/PlayerShipDescription.h"
#include "game/gameplay/LoaderReports.h"
#include "game/online/IAPHelpers.h"
#include "game/online/PlatformServices.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/state/GameState.h"
#include "game/state/Purchase.h"
#include "game/state/PlayerProgressState.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ShipScreens.h"
#include "game/ui/hangar/PurchaseUniqueShipPopup.h"
#include "game/ui/hangar/ShipRecipe.h"
#include "game/ui/hangar/ShipSpecialOfferPopup.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

using ship_screens::describe;

namespace {

// An unknown ship and one without craft data both give an empty inventory, so callers can build a
// ShipRecipe without checking first.
Inventory recipeOf(grelt::Id ship) {
    const PlayerShipDescription* description = describe(ship);
    const ShipCraftData* craft = description != nullptr ? description->getCraftData() : nullptr;
    return craft != nullptr ? Inventory(*craft) : Inventory();
}

} // namespace

CraftShipWindow::CraftShipWindow(grelt::Id ship) : shipId(ship) {
    ui::loadLayout(this, "data/gui/hangar/craft_ship_window.tb.txt");
    ShipRecipe(recipeOf(ship)).reportUnknownGoods("CraftShipWindow");
    refresh(describe(ship));
}

// A null description or one without craft data still gets the ship's name; the remaining widgets
// are left as they are.
void CraftShipWindow::refresh(const PlayerShipDescription* description) {
    const ShipCraftData* craft = description != nullptr ? description->getCraftData() : nullptr;
    if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_ship_id"))) name->SetText(translate(shipId.getId()).c_str());
    if (craft == nullptr) return;
    if (tb::TBWidget* text = GetWidgetByID(tb::TBID("txt_ship_descr"))) {
        text->SetText(translate(tb::TBID(craft->descriptionLngId.c_str())).c_str());
    }
    if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("image_preview"))) {
        image->SetImage(craft->previewPath.c_str());
        // refresh runs again at each onShow, so the flag keeps a missing picture from being
        // reported more than once per window.
        if (image->GetImage().IsEmpty() && !m_reportedPicture) {
            m_reportedPicture = true;
            reportLoaderProblem("CraftShipWindow", "the ship's preview picture cannot be shown (\"" + craft->previewPath + "\")");
        }
    }
    const ShipRecipe recipe(*craft);
    recipe.fillLines(GetWidgetByID(tb::TBID("layout_resources")));
    const bool coverable = recipe.isCovered();
    if (tb::TBWidget* button = GetWidgetByID(tb::TBID("btn_craft"))) button->SetState(tb::WIDGET_STATE_DISABLED, !coverable);
    if (tb::TBWidget* buyNow = GetWidgetByID(tb::TBID("btn_get_ship_now"))) {
        // Offered only while the resources fall short, and only in the free-to-play build. When
        // the recipe is covered the craft button is enabled and this one is gone, so the two are
        // not usable together.
        buyNow->SetVisibility(!coverable && platform::isF2P() ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_GONE);
    }
    if (tb::TBWidget* learnMore = GetWidgetByID(tb::TBID("txt_learnmore"))) {
        const bool shown = !ui::hasGameControllers() && !platform::isTvDevice();
        // Invisible keeps the text's space in the layout, unlike the button above, which gives its
        // space up.
        learnMore->SetVisibility(shown ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_INVISIBLE);
    }
}

// Computes the recipe afresh instead of reading the button's state, so the answer does not depend
// on when refresh last ran.
bool CraftShipWindow::canCraft() const { return ShipRecipe(recipeOf(shipId)).isCovered(); }

// The purchase's outcome goes straight to the helper that tells the player about a failed save.
// The window does not redraw itself here.
void CraftShipWindow::craft() {
    if (GameState* state = ui::gameState()) utils::tellIfNotSaved(Purchase::craftedShip(*state, shipId));
}

void CraftShipWindow::buyShip() {
    IAPHelpers* store = services().store;
    // A busy store would drop the request unanswered: no spinner for it.
    if (store == nullptr || store->isBusy()) {
        utils::createStoreErrorPopup();
        return;
    }
    utils::showModalSpinner();
    // The window may be gone when the store answers, so the callback holds a safe pointer and
    // skips the offer in that case. The spinner is hidden first, whether or not the window
    // survived.
    store->requestProducts([window = tb::TBWidgetSafePointer(this)](bool success) {
        utils::hideModalSpinner();
        if (auto* self = tb::TBSafeCast<CraftShipWindow>(window.Get())) self->openOffer(success);
    });
}

// The product depends on whether the exclusive ship was bought before: "blueprint_02" with the
// unique ship popup if so, otherwise "blueprint_01" with the special offer. Without a progress
// state it counts as not bought.
void CraftShipWindow::openOffer(bool productsListed) {
    const GameState* state = ui::gameState();
    IAPHelpers* store = services().store;
    const bool exclusiveBought = state != nullptr && state->m_playerProgressState &&
                                 state->m_playerProgressState->playerPurchasedExclusiveShip;
    const grelt::Id product(exclusiveBought ? "blueprint_02" : "blueprint_01");
    const IAPHelpers::ProductInfo* info = store != nullptr ? store->findProduct(product) : nullptr;
    // A successful request may still lack this product, so both are checked. The popups take the
    // product info by reference, which makes a null info unusable past this point.
    if (!productsListed || info == nullptr) {
        utils::createStoreErrorPopup();
        return;
    }
    if (exclusiveBought) {
        new PurchaseUniqueShipPopup(*info, shipId, this);
    } else {
        new ShipSpecialOfferPopup(*info, shipId, this);
    }
}

void CraftShipWindow::onShow() {
    // Redrawn before the base class shows the window, because the resources may have changed since
    // it was built or last shown.
    refresh(describe(shipId));
    FullScreenWindow::onShow();
}

// Handles clicks on its two buttons and returns false for everything else, leaving those events
// unconsumed.
bool CraftShipWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return false;
    if (ev.target->GetID() == tb::TBID("btn_craft")) {
        craft();
        return true;
    }
    if (ev.target->GetID() == tb::TBID("btn_get_ship_now")) {
        buyShip();
        return true;
    }
    return false;
}

} // namespace zorva
