/*
 * Runs a real-money ship offer from its layout to the granted gift. A derived popup passes its
 * clicks to handleClick, which closes the window or starts buy. That checks the store first and
 * the saved game second, then shows the spinner and asks the store to purchase. The answer arrives
 * in a callback that may run after the popup is gone, so it carries its own copy of the gift and
 * reaches the window through a safe pointer.
 */
#include "game/ui/hangar/ShipOfferPopup.h"

#include "game/app/GameServices.h"
#include "game/state/GameState.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/CraftShipWindow.h"

namespace zorva {

const char* ShipOfferPopup::artworkFor(grelt::Id ship) {
    const struct {
        const char* ship;
        const char* texture;
    } artwork[] = {
        {"exclusive_1", "data/gui/craft_ship/vertex.texture"},
        {"tornado_x", "data/gui/craft_ship/tornadox.texture"},
        {"nova_arcadia_x", "data/gui/craft_ship/supernovax.texture"},
        {"avalon", "data/gui/craft_ship/avalon.texture"},
    };
    // Exact match on the Id. An unlisted ship falls through to the empty path below, so a new
    // offer ship needs its row here to get a picture.
    for (const auto& entry : artwork) {
        if (grelt::Id(entry.ship) == ship) return entry.texture;
    }
    return "";
}

ShipOfferPopup::ShipOfferPopup(const IAPHelpers::ProductInfo& offered, grelt::Id ship, CraftShipWindow* window,
                               const char* layout)
    : shipId(ship), craftWindow(window), product(offered) {
    ui::loadLayout(this, layout);
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    if (tb::TBWidget* root = ui::guiRoot()) root->AddChild(this);
    // Centres the main widget at its preferred size within its parent: a 400 by 300 widget in a
    // 1000 by 600 area lands at (300, 150).
    if (tb::TBWidget* main = GetWidgetByID(tb::TBID("main_widget")); main != nullptr && main->GetParent() != nullptr) {
        const tb::TBRect area = main->GetParent()->GetRect();
        const tb::PreferredSize size = main->GetPreferredSize();
        main->SetRect(tb::TBRect((area.w - size.pref_w) / 2, (area.h - size.pref_h) / 2, size.pref_w, size.pref_h));
    }
}

bool ShipOfferPopup::handleClick(const tb::TBWidgetEvent& ev) {
    // A closing window can still receive clicks until it is deleted; ignoring them keeps a late
    // press from starting a purchase.
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr || GetIsDying()) return false;
    if (ev.target->GetID() == tb::TBID("btn_later")) {
        Close();
        return true;
    }
    if (ev.target->GetID() == tb::TBID("btn_buy")) {
        buy();
        return true;
    }
    return false;
}

void ShipOfferPopup::buy() {
    IAPHelpers* store = services().store;
    if (store == nullptr || store->isBusy() || store->findProduct(product.product) == nullptr) {
        utils::createStoreErrorPopup();
        return;
    }
    // Refused before any money is taken: once paid, the gift is given.
    GameState* state = ui::gameState();
    if (state == nullptr || !Transaction::canSave(*state)) {
        utils::tellIfNotSaved(TransactionOutcome::NotSaved);
        return;
    }
    // Shown before the store is asked, so that even an answer given inside purchase() finds a
    // spinner to hide.
    utils::showModalSpinner();
    // gift() is called now, while the popup surely exists, and its result is stored by value for
    // the callback.
    const auto answered = [offer = tb::TBWidgetSafePointer(this), given = gift()](IAPHelpers::PurchaseResult result) {
        utils::hideModalSpinner();
        auto* self = tb::TBSafeCast<ShipOfferPopup>(offer.Get());
        if (result == IAPHelpers::PurchaseResult::FAILURE) {
            InformationPopup::createInfoWithKey(tb::TBID("INAPP_PURCHASE_ERROR"));
            return;
        }
        if (result != IAPHelpers::PurchaseResult::SUCCESS) return;
        // The player has paid: the gift is given even when the offer was
        // closed meanwhile.
        if (GameState* player = ui::gameState()) Reward::paidShipOffer(*player, given);
        if (self != nullptr && !self->GetIsDying()) self->Close();
    };
    store->purchase(product.product, answered);
}

} // namespace zorva
