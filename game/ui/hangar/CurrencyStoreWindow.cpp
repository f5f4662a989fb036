#include "game/ui/hangar/CurrencyStoreWindow.h"

#include "engine/core/Id.h"
#include "game/app/GameServices.h"
#include "game/database/LanguageText.h"
#include "game/online/IAPHelpers.h"
#include "game/state/Transaction.h"
#include "game/ui/common/DefaultWindow.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBImageWidget.h"

namespace zorva {

namespace {

struct Pack {
    const char* product;
    const char* picture;
    const char* title;
};

constexpr Pack kPacks[] = {
    {"blueprint_04", "data/gui/iap/s1.texture", "iap_title_s1"},
    {"blueprint_05", "data/gui/iap/s2.texture", "iap_title_s2"},
    {"blueprint_06", "data/gui/iap/s3.texture", "iap_title_s3"},
    {"blueprint_07", "data/gui/iap/s4.texture", "iap_title_s4"},
    {"blueprint_08", "data/gui/iap/s5.texture", "iap_title_s5"},
};

// "+ 25,000 credits!" after a pack was bought.
class InAppCongratsWindow : public DefaultWindow {
public:
    explicit InAppCongratsWindow(const GameCurrency& reward) {
        loadLayout("data/gui/hangar/in_app_congrats.tb.txt");
        if (reward.kind == CurrencyKind::SOFT) {
            if (auto* icon = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("icon_currency"))) {
                icon->SetImage("data/gui/soft_curr_hd.texture");
            }
        }
        if (tb::TBWidget* text = GetWidgetByID(tb::TBID("txt_item"))) text->SetText(("+ " + utils::creditsText(reward.amount) + "!").c_str());
        show();
    }

    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        if (ev.type == tb::EVENT_TYPE_CLICK && tb::TBSafeCast<tb::TBButton>(ev.target) != nullptr && !GetIsDying() &&
            ev.target != getCloseButton()) {
            Close();
            return true;
        }
        return DefaultWindow::OnEvent(ev);
    }
};

// One pack: its picture, title, amount and the store's price; a tap, or
// Enter released while it has the focus, buys it.
class CurrencySlot : public tb::TBWidget {
public:
    explicit CurrencySlot(grelt::Id product) : productId(product) {
        SetIsFocusable(true);
        ui::loadLayout(this, "data/gui/hangar/in_app_item.tb.txt");
        const IAPHelpers* store = services().store;
        const IAPHelpers::ProductInfo* info = store != nullptr ? store->findProduct(productId) : nullptr;
        if (info != nullptr) {
            if (tb::TBWidget* price = GetWidgetByID(tb::TBID("txt_price"))) price->SetText(info->price.c_str());
        }
        if (tb::TBWidget* icon = GetWidgetByID(tb::TBID("icon_price"))) icon->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        const GameCurrency reward = store != nullptr ? store->getProductCurrency(productId) : GameCurrency{};
        const Pack* pack = nullptr;
        for (const Pack& candidate : kPacks) {
            if (grelt::Id(candidate.product) == productId) pack = &candidate;
        }
        if (pack == nullptr) return;
        if (auto* picture = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("in_app_icon"))) picture->SetImage(pack->picture);
        if (tb::TBWidget* title = GetWidgetByID(tb::TBID("txt_title"))) title->SetText(translate(tb::TBID(pack->title)).c_str());
        if (tb::TBWidget* text = GetWidgetByID(tb::TBID("txt_in_app_text"))) text->SetText(utils::creditsText(reward.amount).c_str());
    }

    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        const bool enter = ev.type == tb::EVENT_TYPE_KEY_UP && ev.special_key == tb::TB_KEY_ENTER;
        if (ev.type != tb::EVENT_TYPE_CLICK && !enter) return false;
        purchase();
        return true;
    }

private:
    void purchase() {
        IAPHelpers* store = services().store;
        // The purchase layer drops a request for an unlisted product, or one
        // made while it is busy, without ever answering: a spinner shown for
        // it would block the screen for good.
        if (store == nullptr || store->isBusy() || store->findProduct(productId) == nullptr) {
            utils::createStoreErrorPopup();
            return;
        }
        // Refused before any money is taken when the game as it stands
        // cannot be saved.
        GameState* state = ui::gameState();
        if (state == nullptr || !Transaction::canSave(*state)) {
            utils::tellIfNotSaved(TransactionOutcome::NotSaved);
            return;
        }
        utils::showModalSpinner();
        store->purchase(productId, [product = productId](IAPHelpers::PurchaseResult result) {
            utils::hideModalSpinner();
            if (result == IAPHelpers::PurchaseResult::FAILURE) {
                InformationPopup::createInfoWithKey(tb::TBID("INAPP_PURCHASE_ERROR"));
                return;
            }
            if (result == IAPHelpers::PurchaseResult::NOT_SAVED) utils::tellIfNotSaved(TransactionOutcome::NotSaved);
            if (result != IAPHelpers::PurchaseResult::SUCCESS) return;
            // The purchase layer has credited the pack and written it.
            const IAPHelpers* front = services().store;
            new InAppCongratsWindow(front != nullptr ? front->getProductCurrency(product) : GameCurrency{});
        });
    }

    grelt::Id productId;
};

} // namespace

CurrencyStoreWindow::CurrencyStoreWindow() {
    ui::loadLayout(this, "data/gui/hangar/in_app_window.tb.txt");
    mainContainer = GetWidgetByID(tb::TBID("main_container"));
    if (mainContainer == nullptr) return;
    utils::deleteAllChildren(mainContainer);
    for (const Pack& pack : kPacks) mainContainer->AddChild(new CurrencySlot(grelt::Id(pack.product)));
    // The packs read as a price list: titles, amounts and prices each a
    // column of its own.
    utils::alignColumns(mainContainer, {"txt_title", "txt_in_app_text", "txt_price"});
}

} // namespace zorva
