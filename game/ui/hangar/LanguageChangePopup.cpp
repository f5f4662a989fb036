/*
 * Carries a language choice from a button to the options window in two steps: a click opens a
 * confirmation, and its OK stores the language there and closes both windows. One button table
 * serves the constructor, which disables the current language, and the click handler. Confirmation
 * and windows can go in any order, so the OK handler holds safe pointers and checks each before
 * use.
 */
#include "game/ui/hangar/LanguageChangePopup.h"

#include "game/app/GlobalIds.h"
#include "game/state/GameState.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/OptionsWindow.h"

namespace zorva {

const std::array<std::pair<const char*, grelt::Id>, 4>& LanguageChangePopup::languageByButton() {
    static const std::array<std::pair<const char*, grelt::Id>, 4> buttons = {{
        {"btn_lang_en", LANG_EN},
        {"btn_lang_ru", LANG_RU},
        {"btn_lang_ja", LANG_JA},
        {"btn_lang_kr", LANG_KR},
    }};
    return buttons;
}

// Without an owner the popup counts as not opened from gameplay, so it asks with the plain
// confirmation text.
LanguageChangePopup::LanguageChangePopup(OptionsWindow* owner)
    : m_fromGameplay(owner != nullptr && owner->getOpenedFrom() == OptionsWindow::kFromPauseMenu) {
    m_owner.Set(owner);
    loadLayout(kLayout);
    const GameState* state = ui::gameState();
    for (const auto& [button, language] : languageByButton()) {
        tb::TBWidget* widget = GetWidgetByID(tb::TBID(button));
        if (widget != nullptr && state != nullptr && state->m_languageId == language) {
            widget->SetState(tb::WIDGET_STATE_DISABLED, true);
        }
    }
    focusFirst();
    tb::TBWidget::SetAutoFocusState(true);
}

bool LanguageChangePopup::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        for (const auto& [button, language] : languageByButton()) {
            if (ev.target->GetID() != tb::TBID(button)) {
                continue;
            }
            InformationPopup* confirm = InformationPopup::createConfirmationWithKey(
                tb::TBID(m_fromGameplay ? "LANGUAGE_CHANGE_CONFIRM_GAMEPLAY" : "LANGUAGE_CHANGE_CONFIRM"));
            confirm->onOk = [owner = m_owner, self = tb::TBWidgetSafePointer(this), chosen = language] {
                if (auto* options = static_cast<OptionsWindow*>(owner.Get()); options != nullptr && !options->GetIsDying()) {
                    // The language must be stored before Close(), because closing runs the options
                    // window's on-close callback, which reads getPendingLanguage(). In the reverse
                    // order the callback would see an empty Id and change nothing.
                    options->setPendingLanguage(chosen);
                    options->Close();
                }
                if (tb::TBWidget* popup = self.Get(); popup != nullptr && !popup->GetIsDying()) {
                    static_cast<LanguageChangePopup*>(popup)->Close();
                }
            };
            return true;
        }
    }
    return DefaultWindow::OnEvent(ev);
}

} // namespace zorva
