/*
 * Makes info and confirmation popups and reports how they end. The constructor loads the layout
 * for the kind and shows the window, then the factory methods put the text in, which is why
 * setInfoText fits the window again. A button click runs its own callback and then closes the
 * popup, and OnDie runs onClosed.
 */
#include "game/ui/common/InformationPopup.h"

#include "game/database/LanguageText.h"
#include "game/ui/common/UiHelpers.h"
#include "tb/TBNode.h"

namespace zorva {

namespace {

const char* layoutOf(int kind) {
    switch (kind) {
    case InformationPopup::INFO: return "data/gui/info_popup.tb.txt";
    case InformationPopup::CONFIRMATION: return "data/gui/confirmation_popup.tb.txt";
    // An unknown kind loads no layout, but the constructor still shows the window.
    default: return nullptr;
    }
}

// Runs a callback the popup may be deleted by: a copy runs, so the member
// can go with the popup.
void run(const std::function<void()>& callback) {
    if (callback) {
        std::function<void()> copy = callback;
        copy();
    }
}

} // namespace

InformationPopup::InformationPopup(int kind) {
    if (const char* layout = layoutOf(kind)) {
        tb::TBNode node;
        if (node.ReadFile(layout)) loadLayoutFromNode(node);
    }
    show();
}

InformationPopup* InformationPopup::createInfo(const char* text) {
    auto* popup = new InformationPopup(INFO);
    setInfoText(popup, text);
    return popup;
}

// The translated string is a temporary that lives until the call returns, so its c_str() is valid
// throughout createInfo.
InformationPopup* InformationPopup::createInfoWithKey(const tb::TBID& key) { return createInfo(translate(key).c_str()); }

InformationPopup* InformationPopup::createConfirmation(const char* text) {
    auto* popup = new InformationPopup(CONFIRMATION);
    setInfoText(popup, text);
    return popup;
}

InformationPopup* InformationPopup::createConfirmationWithKey(const tb::TBID& key) {
    return createConfirmation(translate(key).c_str());
}

// Works on any widget holding a "txt_info", but only a DefaultWindow is resized; a null popup is
// ignored.
void InformationPopup::setInfoText(tb::TBWidget* popup, const char* text) {
    if (popup == nullptr) return;
    if (tb::TBWidget* info = popup->GetWidgetByID(tb::TBID("txt_info"))) {
        info->SetText(text);
        utils::balanceLines(info);
    }
    // The window was sized for the layout alone: it takes the text's size.
    if (auto* window = tb::TBSafeCast<DefaultWindow>(popup)) window->fitToContent();
}

bool InformationPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    // Once the popup is dying, further clicks skip this block, so a second press during the
    // closing cannot run onOk or onCancel again.
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        if (ev.target->GetID() == tb::TBID("btn_ok")) {
            // The answer goes out before Close(), so onOk is heard before onClosed; the cancel
            // button keeps the same order.
            run(onOk);
            Close();
            return true;
        }
        if (ev.target->GetID() == tb::TBID("btn_cancel")) {
            run(onCancel);
            Close();
            return true;
        }
    }
    return DefaultWindow::OnEvent(ev);
}

void InformationPopup::OnDie() {
    dieWithDimmer();
    // Runs whichever way the popup dies, so onClosed also follows a close that neither button
    // caused.
    run(onClosed);
}

} // namespace zorva
