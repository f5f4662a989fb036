/*
 * Drives the information popup and the quit window as a player would, with taps and keys on live
 * widgets, and judges them by the callbacks they run and the texts they show. A popup is created,
 * given some frames, answered, and given a few more before the results are read. The callbacks
 * write into locals of the test, so a popup must not outlive the round that made it.
 */
#include "game/ui/common/InformationPopup.h"

#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "game/ui/common/QuitGameWindow.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using InformationPopupTest = UiTest;

tb::TBWidget* idIn(tb::TBWidget* popup, const char* id) { return popup->GetWidgetByID(tb::TBID(id)); }

TEST_F(InformationPopupTest, EachAnswerRunsItsCallbackThenOnClosedOnce) {
    struct Case {
        const char* name;
        void (*answer)(InformationPopup&);
        std::vector<std::string> heard;
    };
    // Escape is heard as "closed" alone, without "cancel", so an owner that must notice every way
    // out has to listen to onClosed.
    const std::vector<Case> cases = {
        {"btn_ok", [](InformationPopup& p) { tapOn(idIn(&p, "btn_ok")); }, {"ok", "closed"}},
        {"btn_cancel", [](InformationPopup& p) { tapOn(idIn(&p, "btn_cancel")); }, {"cancel", "closed"}},
        {"Escape", [](InformationPopup&) { keyUp(tb::TB_KEY_ESC); }, {"closed"}},
        {"Enter on the focused OK", [](InformationPopup&) { keyPress(tb::TB_KEY_ENTER); }, {"ok", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> heard;
        InformationPopup* popup = InformationPopup::createConfirmationWithKey(tb::TBID("LOAD_GAME_CONFIRM"));
        popup->onOk = [&] { heard.push_back("ok"); };
        popup->onCancel = [&] { heard.push_back("cancel"); };
        popup->onClosed = [&] { heard.push_back("closed"); };
        frames(8);
        c.answer(*popup);
        frames(2);
        EXPECT_EQ(heard, c.heard);
        // The popup's callbacks hold references to this round's list, so it has to be gone before
        // the next case starts.
        EXPECT_TRUE(all<InformationPopup>().empty());
    }
}

TEST_F(InformationPopupTest, TextsComeFromTheLanguageTableOrSayTheyAreMissing) {
    InformationPopup* known = InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
    EXPECT_EQ(textOf(idIn(known, "txt_info")), "Game saved.");
    EXPECT_EQ(idIn(known, "btn_cancel"), nullptr) << "an information has only OK";
    InformationPopup* missing = InformationPopup::createInfoWithKey(tb::TBID("NO_SUCH_KEY"));
    EXPECT_EQ(textOf(idIn(missing, "txt_info")), "<TRANSLATE!>");
    InformationPopup::setInfoText(missing, "plain");
    EXPECT_EQ(textOf(idIn(missing, "txt_info")), "plain");
    // There is nothing to compare here: the check is that a null popup is accepted and the call
    // returns.
    InformationPopup::setInfoText(nullptr, "nothing happens");
}

TEST_F(InformationPopupTest, TheQuitWindowEndsTheProgramOnlyOnOk) {
    int quits = 0;
    grelt::platform::setQuitHandler([&] { ++quits; });
    auto* cancelled = new QuitGameWindow;
    EXPECT_EQ(textOf(idIn(cancelled, "txt_info")), "Quit the game?");
    frames(8);
    tapOn(idIn(cancelled, "btn_cancel"));
    frames(1);
    EXPECT_EQ(quits, 0);
    auto* confirmed = new QuitGameWindow;
    frames(8);
    tapOn(idIn(confirmed, "btn_ok"));
    frames(1);
    EXPECT_EQ(quits, 1);
    // The handler refers to the local counter, so it is taken out before the counter goes out of
    // scope.
    grelt::platform::setQuitHandler({});
}

} // namespace
} // namespace zorva::test
