/*
 * Checks the save and load window over seven slots: five local ones kept through the platform's
 * byte storage and two in the cloud. The fixture gives the cloud its own time manager, so a test
 * decides when answers arrive: a tap or a new window queues a request, and answered() sends it and
 * lets the reply through. Some tests call the wrapper's finish methods themselves to play a
 * refusal, a failed read or a late answer. Saves are made from the live game state, which must
 * have reached a mission to count as a game.
 */
#include "game/ui/common/SaveLoadWindow.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/InputManager.h"
#include "engine/core/TimeManager.h"
#include "engine/platform/Platform.h"
#include "game/app/Events.h"
#include "game/state/CloudSave.h"
#include "game/state/CloudSaveWrapper.h"
#include "game/state/SaveGameCodec.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/SaveLoadButton.h"
#include "tb/TBProgressSpinner.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The window over a cloud whose answers wait until the test lets them
// through (answered()), as the real cloud's come frames later.
class SaveLoadWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The cloud keeps its files under the test's profile folder and posts its answers to
        // cloudAnswers, while the wrapper works on the cloud by reference. That fixes the order of
        // construction.
        cloud = std::make_unique<CloudSave>(profile / "cloud", cloudAnswers);
        wrapper = std::make_unique<CloudSaveWrapper>(*cloud);
        installed.cloudSaves = wrapper.get();
    }
    void TearDown() override {
        // The windows go first, while the cloud objects they may still talk to exist. Then the
        // wrapper is uninstalled and destroyed ahead of the cloud it refers to.
        grelt::svc().guiManager().replaceRoot();
        installed.cloudSaves = nullptr;
        wrapper.reset();
        cloud.reset();
        UiTest::TearDown();
    }

    // The queue sends what it holds; the cloud's answers arrive.
    void answered() {
        wrapper->update();
        cloudAnswers.update(0.0f);
        cloudAnswers.update(0.0f);
    }

    // A saved game that reached a mission of Flamy.
    Bytes savedGame() {
        state->m_saveMeta.lastMissionId = grelt::Id("ss_flamy_battle_2");
        state->m_saveMeta.lastMainMissionLocationId = grelt::Id("flamy_outpost");
        // With these fields set, a slot holding this save is titled "Flamy outpost, mission 2".
        state->m_saveMeta.lastMainMissionIdx = 2;
        return encodeGameState(*state);
    }

    // A game that reached a mission, saved into the (empty) manual cloud
    // slot: the save is in flight.
    SaveLoadButton* saveToTheManualCloudSlot() {
        // Called for its effect on the state; the returned bytes are not needed, as the window
        // encodes the game itself when it saves.
        savedGame();
        new SaveLoadWindow(SaveLoadWindow::kSaveMode);
        frames(1);  // laid out
        // The slot is busy until the cloud has said that it is empty, and a busy slot ignores the
        // tap that follows.
        answered();
        SaveLoadButton* manual = slot("orwe_cloud_save");
        tapOn(manual);
        return manual;
    }

    // Finds the slot among the buttons on screen. ASSERT macros cannot be used in a function that
    // returns a value, so an unknown key records a failure and yields null.
    static SaveLoadButton* slot(const std::string& key) {
        for (SaveLoadButton* button : all<SaveLoadButton>()) {
            if (button->getSlot().key == key) return button;
        }
        ADD_FAILURE() << "no slot " << key;
        return nullptr;
    }
    // Searches the widget and everything below it for a text that matches as a whole. A dying
    // label does not count, so a text that has just been replaced is not found by mistake.
    static bool shows(tb::TBWidget* widget, const std::string& text) {
        if (widget == nullptr) return false;
        if (!widget->GetIsDying() && textOf(widget) == text) return true;
        for (tb::TBWidget* c = widget->GetFirstChild(); c != nullptr; c = c->GetNext()) {
            if (shows(c, text)) return true;
        }
        return false;
    }
    // Both signs are needed: a slot whose cloud could not be read ignores input as well, so that
    // alone would not mean it is waiting.
    static bool busy(SaveLoadButton* button) {
        return button->GetIgnoreInput() && button->GetWidgetByIDAndType<tb::TBProgressSpinner>(tb::TBID()) != nullptr;
    }
    // Gives the last popup found, or null when there is none, so tests can also use it to check
    // that no question was asked.
    static InformationPopup* popup() {
        const std::vector<InformationPopup*> popups = all<InformationPopup>();
        return popups.empty() ? nullptr : popups.back();
    }

    // Separate from the engine's timer, so running frames does not bring the cloud's answers. It
    // is declared first and thus destroyed last, after the cloud that refers to it.
    grelt::TimeManager cloudAnswers;
    std::unique_ptr<CloudSave> cloud;
    std::unique_ptr<CloudSaveWrapper> wrapper;
};

TEST_F(SaveLoadWindowTest, TheSlotsInTheirOrderWithTheirNames) {
    auto* window = new SaveLoadWindow(SaveLoadWindow::kLoadMode);
    frames(1);  // laid out
    EXPECT_EQ(textOf(window->GetWidgetByID(tb::TBID("txt_title"))), "Load game");
    const std::vector<SaveLoadButton*> slots = all<SaveLoadButton>();
    ASSERT_EQ(slots.size(), 7u);
    const char* keys[] = {"orwe_a", "orwe_0", "orwe_1", "orwe_2", "orwe_3", "orwe_cloud_save_auto", "orwe_cloud_save"};
    const char* names[] = {"Autosave", "Slot 0", "Slot 1", "Slot 2", "Slot 3", "Cloud autosave", "Cloud save"};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i]->getSlot().key, keys[i]);
        EXPECT_TRUE(shows(slots[i], names[i])) << names[i];
    }
    // No answer has been let through yet, so the cloud slot is still waiting, while the local
    // slots need no answer.
    EXPECT_TRUE(busy(slot("orwe_cloud_save"))) << "a cloud slot waits for its answer";
    answered();
    EXPECT_TRUE(shows(slot("orwe_cloud_save"), "Empty"));
    EXPECT_FALSE(slot("orwe_cloud_save")->GetIgnoreInput());
}

TEST_F(SaveLoadWindowTest, TheAutosaveLoadsAtOnceAndItsBytesGoToTheOwner) {
    const Bytes saved = savedGame();
    grelt::platform::saveBytes("orwe_a", saved);
    auto* window = new SaveLoadWindow(SaveLoadWindow::kLoadMode);
    frames(1);  // laid out
    Bytes chosen;
    int closed = 0;
    // The bytes are copied out inside the callback, because the window is gone a frame later and
    // can no longer be asked.
    window->onClosed = [&] {
        ++closed;
        chosen = window->getLoadedData();
    };
    EXPECT_TRUE(shows(slot("orwe_a"), "Flamy outpost, mission 2"));
    tapOn(slot("orwe_a"));
    frames(1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(chosen, saved);
    EXPECT_TRUE(all<SaveLoadWindow>().empty());
    EXPECT_EQ(popup(), nullptr) << "no question for the autosave";
}

TEST_F(SaveLoadWindowTest, ANumberedSlotAsksFirstAndCancelKeepsTheWindow) {
    const Bytes saved = savedGame();
    grelt::platform::saveBytes("orwe_0", saved);
    auto* window = new SaveLoadWindow(SaveLoadWindow::kLoadMode);
    frames(1);  // laid out
    tapOn(slot("orwe_0"));
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(textOf(popup()->GetWidgetByID(tb::TBID("txt_info"))), "Load this game? Progress since your last save is lost.");
    frames(8);
    tapOn(popup()->GetWidgetByID(tb::TBID("btn_cancel")));
    frames(1);
    ASSERT_EQ(all<SaveLoadWindow>().size(), 1u);
    // Until the player confirms, the window holds no chosen data, so an owner cannot load a game
    // by accident.
    EXPECT_TRUE(window->getLoadedData().empty());

    tapOn(slot("orwe_0"));
    frames(8);
    tapOn(popup()->GetWidgetByID(tb::TBID("btn_ok")));
    frames(1);
    EXPECT_TRUE(all<SaveLoadWindow>().empty());
}

// A save keeps the C library's English line of its time; a slot shows it
// as the player's language writes a date, and a line it cannot read as it is.
TEST_F(SaveLoadWindowTest, ASlotShowsWhenItWasSavedAsThePlayersLanguageWritesADate) {
    // The C library pads a one-digit day with a space, hence the two blanks in "Jun  3"; the shown
    // date pads it with a zero and drops the seconds. A known line with more text after it counts
    // as unreadable, and an empty one stays empty.
    const struct {
        const char* language;
        const char* saved;
        const char* shown;
    } cases[] = {
        {"en", "Mon Dec 14 14:14:53 2026", "12/14/2026 14:14"},
        {"en", "Wed Jun  3 09:05:00 2026", "06/03/2026 09:05"},
        {"ru", "Mon Dec 14 14:14:53 2026", "14.12.2026 14:14"},
        {"ja", "Wed Jun  3 09:05:00 2026", "2026年06月03日 09:05"},
        {"kr", "Mon Dec 14 14:14:53 2026", "2026. 12. 14. 14:14"},
        // Not the C library's line: shown as saved.
        {"ru", "14 Dec 2026", "14 Dec 2026"},
        {"en", "Mon Foo 14 14:14:53 2026", "Mon Foo 14 14:14:53 2026"},
        {"en", "Mon Dec 14 14:14:53 2026 and more", "Mon Dec 14 14:14:53 2026 and more"},
        {"en", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.saved);
        // The date format follows the loaded language, so the language has to be in place before
        // the text is made.
        ASSERT_TRUE(grelt::svc().guiManager().loadLanguage("data/gui/language/lng_" + std::string(c.language) + ".txt"));
        EXPECT_EQ(SaveLoadButton::savedTimeText(c.saved), c.shown);
    }
    // English comes back for whatever runs next, since other tests compare English texts.
    ASSERT_TRUE(grelt::svc().guiManager().loadLanguage("data/gui/language/lng_en.txt"));
}

TEST_F(SaveLoadWindowTest, AnEmptyLocalSlotIsWrittenWithoutAskingAndShowsItsTime) {
    savedGame();  // the game reached a mission
    new SaveLoadWindow(SaveLoadWindow::kSaveMode);
    frames(1);  // laid out
    ASSERT_TRUE(shows(slot("orwe_1"), "Empty"));
    tapOn(slot("orwe_1"));
    Bytes stored;
    // Read back with no frame after the tap: a local save is written during the tap, unlike one to
    // the cloud.
    grelt::platform::loadBytes("orwe_1", stored);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(slot("orwe_1")->getData(), stored);
    tb::TBWidget* time = slot("orwe_1")->GetWidgetByID(tb::TBID("txt_save_time"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(textOf(time), SaveLoadButton::savedTimeText(readSaveMeta(stored)->saveTimeStr));
    // The check above uses the same function as the slot, so it would also pass if that function
    // returned its input; this one rules that out.
    EXPECT_NE(textOf(time), readSaveMeta(stored)->saveTimeStr) << "the date in the player's language";
    EXPECT_FALSE(textOf(time).empty());
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(textOf(popup()->GetWidgetByID(tb::TBID("txt_info"))), "Game saved.");

    // Now it holds a game: the next save asks first.
    frames(8);
    // The notice is closed first, so that the popup found after the next tap is the question and
    // not this one.
    tapOn(popup()->GetWidgetByID(tb::TBID("btn_ok")));
    frames(1);
    tapOn(slot("orwe_1"));
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(textOf(popup()->GetWidgetByID(tb::TBID("txt_info"))), "Overwrite the game saved here?");
}

TEST_F(SaveLoadWindowTest, AFailedCloudSaveHidesTheSpinnerReloadsAndSaysSoInRed) {
    SaveLoadButton* manual = saveToTheManualCloudSlot();
    EXPECT_TRUE(utils::isModalSpinnerShown());
    EXPECT_FALSE(input().isEnabled());
    EXPECT_TRUE(manual->isWaitingForSave());
    wrapper->update();                              // the save goes out...
    // The refusal is handed in directly, without answered(), so the cloud's own reply does not
    // arrive first.
    wrapper->onSaveFinished("orwe_cloud_save", false);  // ...and the cloud refuses it
    EXPECT_FALSE(utils::isModalSpinnerShown());
    EXPECT_TRUE(input().isEnabled());
    // The slot cannot know what the cloud now holds, so it waits for a fresh read instead of
    // showing the game it tried to save.
    EXPECT_TRUE(busy(manual)) << "it asks the cloud again";
    ASSERT_NE(popup(), nullptr);
    tb::TBWidget* info = popup()->GetWidgetByID(tb::TBID("txt_info"));
    EXPECT_EQ(textOf(info), "The game could not be saved.");
    EXPECT_EQ(info->GetSkinBg(), tb::TBID("RedText"));
    // The other cloud slot never waited: it ignores answers for this key.
    EXPECT_FALSE(slot("orwe_cloud_save_auto")->isWaitingForSave());
}

TEST_F(SaveLoadWindowTest, ACloudSaveNeverAnsweredGivesUpAfterTwentySeconds) {
    SaveLoadButton* manual = saveToTheManualCloudSlot();
    grelt::svc().timer().setFixedFrameTime(1.0f);
    // At one second a frame this passes the spinner's limit of twenty seconds, while the cloud
    // stays silent because answered() is not called.
    frames(22);
    grelt::svc().timer().setFixedFrameTime(0.0f);
    EXPECT_FALSE(utils::isModalSpinnerShown());
    EXPECT_TRUE(input().isEnabled());
    EXPECT_FALSE(manual->isWaitingForSave());
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(textOf(popup()->GetWidgetByID(tb::TBID("txt_info"))), "The game could not be saved.");
    const std::size_t popups = all<InformationPopup>().size();
    // The late answer reports success, yet the player was already told of a failure. The number of
    // popups must stay the same, so no second message contradicts the first.
    wrapper->onSaveFinished("orwe_cloud_save", true);  // too late: nobody waits for it
    EXPECT_EQ(all<InformationPopup>().size(), popups);
}

TEST_F(SaveLoadWindowTest, BytesThatAreNoSaveOrASaveWithoutAMissionAreEmptyAndCannotBeChosen) {
    grelt::platform::saveBytes("orwe_1", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'});
    // These bytes are a well-formed save, so it is the lack of a mission that makes the slot
    // empty, whereas orwe_1 fails to decode at all.
    grelt::platform::saveBytes("orwe_2", encodeGameState(*state));  // a new game: no mission yet
    auto* window = new SaveLoadWindow(SaveLoadWindow::kLoadMode);
    frames(1);  // laid out
    for (const char* key : {"orwe_1", "orwe_2"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(shows(slot(key), "Empty"));
        EXPECT_TRUE(slot(key)->getData().empty());
        tapOn(slot(key));
        frames(1);
        EXPECT_EQ(popup(), nullptr);
        EXPECT_EQ(all<SaveLoadWindow>().size(), 1u);
    }
    EXPECT_TRUE(window->getLoadedData().empty());
}

TEST_F(SaveLoadWindowTest, SignInNewsReachOnlyTheCloudSlots) {
    new SaveLoadWindow(SaveLoadWindow::kLoadMode);
    frames(1);  // laid out
    // Lets the first reads finish, so that the sign-out reaches slots at rest and the busy state
    // after signing in must come from a new request.
    answered();
    bus.publish(events::SimpleEvent{events::simple_event::SOCIAL_SIGNED_OUT});
    SaveLoadButton* manual = slot("orwe_cloud_save");
    EXPECT_TRUE(shows(manual, "Sign in to use cloud saves."));
    // The label naming the kind of save is hidden while the slot shows the request to sign in.
    EXPECT_EQ(manual->GetWidgetByID(tb::TBID("txt_save_kind"))->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
    EXPECT_TRUE(shows(slot("orwe_0"), "Empty")) << "local slots do not care";
    bus.publish(events::SimpleEvent{events::simple_event::SOCIAL_SIGNED_IN});
    EXPECT_TRUE(busy(manual));
    answered();
    EXPECT_TRUE(shows(manual, "Empty"));
}

TEST_F(SaveLoadWindowTest, ACloudThatCannotBeReadSaysSo) {
    new SaveLoadWindow(SaveLoadWindow::kLoadMode);
    frames(1);  // laid out
    // Sends the queued reads; the failure below then stands in for the answer, which is never let
    // through here.
    wrapper->update();
    wrapper->onLoadFinished("orwe_cloud_save", {}, false);
    EXPECT_TRUE(shows(slot("orwe_cloud_save"), "The cloud cannot be reached."));
    // Unlike an empty slot, an unreadable one stays closed to taps, so nothing can be picked from
    // it.
    EXPECT_TRUE(slot("orwe_cloud_save")->GetIgnoreInput());
}

TEST_F(SaveLoadWindowTest, CloseAndEscapeCloseWithNothingChosen) {
    for (bool escape : {false, true}) {
        auto* window = new SaveLoadWindow(SaveLoadWindow::kLoadMode);
        frames(1);  // laid out
        int closed = 0;
        window->onClosed = [&] { ++closed; };
        if (escape) {
            // Key events go to the focused widget and from there up through its parents, so Escape
            // has to start from inside the window.
            window->GetWidgetByID(tb::TBID("btn_close"))->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
            keyUp(tb::TB_KEY_ESC);
        } else {
            tapOn(window->GetWidgetByID(tb::TBID("btn_close")));
        }
        frames(1);
        // Exactly one call is expected for either way out, and the window must be gone before the
        // next round, as its callback refers to this round's counter.
        EXPECT_EQ(closed, 1) << escape;
        EXPECT_TRUE(all<SaveLoadWindow>().empty());
    }
}

} // namespace
} // namespace zorva::test
