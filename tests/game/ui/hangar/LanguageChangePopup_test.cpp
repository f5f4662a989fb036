/*
 * Checks that picking a language takes effect only through a confirmation. The popup is built on
 * an OptionsWindow, a language button raises an InformationPopup, and its answer decides what
 * happens to the popup and to the options' pending language. The tests press the buttons and then
 * count the windows and saves that remain.
 */
#include "game/ui/hangar/LanguageChangePopup.h"

#include <gtest/gtest.h>

#include "game/app/GlobalIds.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/hangar/OptionsWindow.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using LanguageChangePopupTest = MenuTest;

TEST_F(LanguageChangePopupTest, TheLanguageInUseCannotBePicked) {
    // Set before the popup is built, as the button states are checked right after construction.
    installed.gameState->setLanguageId(LANG_RU);
    auto* options = new OptionsWindow(OptionsWindow::kFromHangar);
    auto* popup = new LanguageChangePopup(options);
    for (const auto& [button, language] : LanguageChangePopup::languageByButton()) {
        EXPECT_EQ(byId(popup, button)->GetDisabled(), language == LANG_RU) << button;
    }
    frames(2);
    // A touch on the disabled button must raise no confirmation, while another language raises
    // exactly one.
    touchOn(byId(popup, "btn_lang_ru"));
    EXPECT_TRUE(all<InformationPopup>().empty());
    touchOn(byId(popup, "btn_lang_ja"));
    EXPECT_EQ(all<InformationPopup>().size(), 1u);
}

TEST_F(LanguageChangePopupTest, CancellingTheConfirmationKeepsThePopupAndChangesNothing) {
    auto* options = new OptionsWindow(OptionsWindow::kFromHangar);
    auto* popup = new LanguageChangePopup(options);
    EXPECT_FALSE(popup->isFromGameplay());
    // The button of the language in use is disabled, so the test presses whichever of the two can
    // be picked.
    byId(popup, "btn_lang_en")->GetDisabled() ? byId(popup, "btn_lang_ru")->InvokeClick()
                                              : byId(popup, "btn_lang_en")->InvokeClick();
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    InformationPopup* confirm = all<InformationPopup>().front();
    EXPECT_STREQ(textOf(byId(confirm, "txt_info")).c_str(), "Change the language? The menu will reload.");
    byId(confirm, "btn_cancel")->InvokeClick();
    frames(2);
    EXPECT_EQ(all<LanguageChangePopup>().size(), 1u);
    EXPECT_EQ(all<OptionsWindow>().size(), 1u);
    // An empty pending language shows that the cancelled choice was not handed to the options.
    EXPECT_TRUE(options->getPendingLanguage().empty());
    EXPECT_EQ(flow.saves, 0);
}

TEST_F(LanguageChangePopupTest, AConfirmationAfterTheOptionsWentAwayChangesNothingAndClosesThePopup) {
    auto* options = new OptionsWindow(OptionsWindow::kFromMainMenu);
    auto* popup = new LanguageChangePopup(options);
    byId(popup, "btn_lang_kr")->InvokeClick();
    InformationPopup* confirm = all<InformationPopup>().back();
    // The options go while the confirmation is still open, so the later OK finds no window to pass
    // the language to and has just the popup to close.
    options->Close();
    frames(2);
    ASSERT_TRUE(all<OptionsWindow>().empty());
    byId(confirm, "btn_ok")->InvokeClick();
    frames(2);
    EXPECT_TRUE(all<LanguageChangePopup>().empty());
    EXPECT_EQ(flow.saves, 1) << "only the options' own closing";
}

} // namespace
} // namespace zorva::test
