/*
 * Plays narrative dialogues in a full-screen window under simulated 50 ms frames and taps, and
 * checks typing, bubble sides, portraits, skipping, closing and the tutorial's route to the
 * window. The fixture writes its own dialogues into an overlay, loads a database from it and
 * installs that database and a report sink as services before a window is made. Tests then open a
 * dialogue, let frames run and read the state back from the widgets. Time matters throughout: taps
 * during a bubble's slide, or in the first second of a one-line dialogue, have no effect, so the
 * frame counts between taps are part of each test.
 */
#include "game/ui/narrative/NarrativeFullScreenWindow.h"

#include <string>
#include <vector>

#include "game/database/LanguageText.h"
#include "game/gameplay/LoaderReports.h"
#include "game/ui/common/GameOutro.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/TutorialStages.h"
#include "tb/TBImageManager.h"
#include "tb/TBImageWidget.h"
#include "tests/game/ui/common/UiFixture.h"
#include "tests/support/OverlayFileSystem.h"

namespace zorva::test {
namespace {

// Dialogues of the test's own, in the last narrative file the game reads
// (the sample data has none there).
constexpr const char* kTestDialogues = R"({
  "test_strangers": {"entries": [
    {"character": "stranger", "lng_id": "dlg_flamy_outpost_1"},
    {"character": "agent", "lng_id": "dlg_flamy_outpost_2", "position": "left"},
    {"character": "stranger", "lng_id": "dlg_flamy_outpost_1"},
    {"character": "nobody", "lng_id": "dlg_flamy_outpost_2"}]},
  "test_japanese": {"entries": [{"character": "agent", "lng_id": "ss_cloudy_after_mission_7_1", "position": "left"}]}
})";

class NarrativeWindowTest : public UiTest {
protected:
    // The order matters: the test's dialogues must be in the overlay before loadDatabase reads it,
    // and the database must be installed before a test creates a window. The sink collects report
    // lines in a vector, so tests can check both their wording and their number.
    void SetUp() override {
        UiTest::SetUp();
        overlay.extra.write("data/configs/narrative_daar.json", kTestDialogues);
        std::string error;
        ASSERT_TRUE(ownData.runBootScript(error)) << error;
        ownData.loadDatabase();
        installed.database = &ownData.database();
        reports.sink = [this](const std::string& line) { reported.push_back(line); };
        installed.loaderReports = &reports;
    }

    // Hooks the close callback so that tests can count closings. A dialogue that cannot be opened
    // comes back as null, with nothing hooked, so callers assert on the result first.
    NarrativeFullScreenWindow* open(const char* dialogue) {
        NarrativeFullScreenWindow* window = NarrativeFullScreenWindow::create(grelt::Id(dialogue));
        if (window != nullptr) window->onClosed = [this] { ++closedCount; };
        return window;
    }
    // Searches the live widgets instead of keeping a pointer, so it is valid to call after a
    // window may have been deleted; null then means that none is left.
    static NarrativeFullScreenWindow* openWindow() {
        auto windows = all<NarrativeFullScreenWindow>();
        return windows.empty() ? nullptr : windows.front();
    }
    static tb::TBWidget* mainWidget(NarrativeFullScreenWindow* window) {
        return window->GetWidgetByID(tb::TBID("main_widget"));
    }
    // New bubbles are appended to the main widget, so the last child belongs to the current line
    // and the one before it to the previous line.
    static tb::TBWidget* newestBubble(NarrativeFullScreenWindow* window) {
        return mainWidget(window)->GetLastChild();
    }
    static std::string bubbleText(tb::TBWidget* bubble) { return textOf(bubble->GetWidgetByID(tb::TBID("txt_main"))); }
    // A tap in the middle of the screen, on the window.
    static void tapScreen() { tap(kWidth / 2, kHeight / 3); }
    // Long enough for every bubble animation (300 ms) to end.
    void settle() { frames(8); }

    // Must stay declared before ownData, which is built from it: members are constructed in
    // declaration order and destroyed in reverse, so the overlay outlives the data that refers to
    // it.
    OverlayFileSystem overlay;
    StandaloneGameData ownData{overlay};
    LoaderReports reports;
    std::vector<std::string> reported;
    int closedCount = 0;
};

TEST_F(NarrativeWindowTest, AOneLineDialogueIgnoresTapsForASecondAndClosesOnTheNext) {
    NarrativeFullScreenWindow* window = open("tutorial_first_freehunt");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetID(), tb::TBID("_narrative_fullscreen"));
    EXPECT_EQ(window->getDialogue(), grelt::Id("tutorial_first_freehunt"));
    // Taps through the first second (20 frames of 50 ms) change nothing.
    for (int frame = 0; frame < 18; ++frame) {
        tapScreen();
        frames(1);
        ASSERT_FALSE(window->isClosing()) << "frame " << frame;
    }
    // With the 18 frames above this makes 21, or 1.05 s, just past the second in which taps are
    // ignored. The seven frames that follow give the hint time to reach its opacity of 0.7.
    frames(3);
    tb::TBWidget* hint = newestBubble(window)->GetWidgetByID(tb::TBID("tap_to_continue"));
    frames(7);
    EXPECT_NEAR(hint->GetOpacity(), 0.7f, 0.01f);
    tapScreen();
    EXPECT_TRUE(window->isClosing());
    // A tap only begins the closing; the callback comes when the window has really gone, and then
    // exactly once. Code that relies on onClosed must not expect it within the tap.
    EXPECT_EQ(closedCount, 0);
    frames(10);
    EXPECT_EQ(openWindow(), nullptr);
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(reported.empty());
}

// Side 0 is the left and 1 the right. In test_strangers the first line has no position and goes
// right, the agent is placed left, the stranger differs from the agent and goes right, and nobody
// differs from the stranger and goes left: 1, 0, 1, 0.
TEST_F(NarrativeWindowTest, EachLineTakesItsSideByPositionOrBySpeaker) {
    struct Case {
        const char* dialogue;
        std::vector<int> sides;
    };
    // Absent first: right. Absent later: the same speaker keeps the side, a
    // new one takes the other.
    const Case cases[] = {
        {"dlg_flamy_outpost", {0, 1, 0}},   // left, right, absent (new speaker)
        {"tutorial_first_mining", {0, 0}},  // left, absent (same speaker)
        {"dlg_cold_drones", {1, 0, 1}},     // absent first, absent (new speaker), right
        {"test_strangers", {1, 0, 1, 0}},   // absent, left, absent, absent (new speakers)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialogue);
        NarrativeFullScreenWindow* window = open(c.dialogue);
        ASSERT_NE(window, nullptr);
        for (std::size_t line = 0; line < c.sides.size(); ++line) {
            if (line > 0) tapScreen();
            settle();
            EXPECT_EQ(window->getCurrentLine(), line);
            EXPECT_EQ(window->getCurrentSide(), c.sides[line]) << "line " << line;
            tb::TBWidget* bubble = newestBubble(window);
            const tb::TBRect area = mainWidget(window)->GetRect();
            const tb::TBRect place = bubble->GetRect();
            if (c.sides[line] == 0) {
                EXPECT_EQ(place.x, 0) << "line " << line;
            } else {
                EXPECT_EQ(place.x + place.w, area.w) << "line " << line;
            }
            // The portrait is mirrored on the right side only, so one picture serves both sides.
            auto* portrait = bubble->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("assistant_img"));
            ASSERT_NE(portrait, nullptr);
            EXPECT_EQ(portrait->GetMirrored(), c.sides[line] == 1) << "line " << line;
        }
        // Leaves by way of the skip question instead of tapping through the remaining lines, so
        // every case ends the same way whatever its length and the next one starts without a
        // window.
        keyUp(tb::TB_KEY_ESC);
        frames(8);
        ASSERT_EQ(all<InformationPopup>().size(), 1u);
        tapOn(all<InformationPopup>().front()->GetWidgetByID(tb::TBID("btn_ok")));
        frames(10);
        EXPECT_EQ(openWindow(), nullptr);
    }
}

TEST_F(NarrativeWindowTest, ATapWhileTypingShowsTheNextLineAndCompletesTheOneBefore) {
    NarrativeFullScreenWindow* window = open("dlg_flamy_outpost");
    ASSERT_NE(window, nullptr);
    settle();
    tb::TBWidget* first = newestBubble(window);
    const std::string firstText = translate(grelt::Id("dlg_flamy_outpost_1").getId());
    // Eight frames of 50 ms at sixty characters a second type about 24 characters, so the line
    // must be longer than that. Were it already complete, the tap below would no longer show that
    // an unfinished line gets completed.
    ASSERT_LT(bubbleText(first).size(), firstText.size()) << "still typing";
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(firstText.rfind(bubbleText(first), 0), 0u) << "typed from the start";

    tapScreen();
    EXPECT_EQ(window->getCurrentLine(), 1u);
    EXPECT_EQ(bubbleText(first), firstText);
    tb::TBWidget* second = newestBubble(window);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->GetWidgetByID(tb::TBID("tap_to_continue"))->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);

    // Inside the 300 ms slide a tap does nothing at all.
    frames(2);
    // Only 100 ms of the 300 ms slide have passed here, and the next frame makes it 150 ms. The
    // tap must be dropped, not queued: the line stays at 1 and no new bubble appears.
    tapScreen();
    frames(1);
    EXPECT_EQ(window->getCurrentLine(), 1u);
    EXPECT_EQ(newestBubble(window), second);

    settle();
    EXPECT_NEAR(first->GetOpacity(), 0.5f, 0.01f) << "the previous line dims";
    EXPECT_EQ(first->GetRect().y, 0) << "and moves to the top";
    tapScreen();
    EXPECT_EQ(window->getCurrentLine(), 2u);
    settle();
    // The oldest bubble has gone: the current one and the one before stay.
    int bubbles = 0;
    // Three lines have been shown by now. Removing the oldest bubble keeps the widget tree at two
    // however long the dialogue is.
    for (tb::TBWidget* b = mainWidget(window)->GetFirstChild(); b != nullptr; b = b->GetNext()) ++bubbles;
    EXPECT_EQ(bubbles, 2);
}

// The button that skips the speech stands off the screen's corner, where
// a finger or a pointer reaches it whole.
TEST_F(NarrativeWindowTest, TheSkipButtonStandsOffTheScreensCorner) {
    NarrativeFullScreenWindow* window = open("dlg_flamy_outpost");
    ASSERT_NE(window, nullptr);
    settle();
    tb::TBWidget* skip = window->GetWidgetByID(tb::TBID("btn_close"));
    ASSERT_NE(skip, nullptr);
    int x = 0;
    int y = 0;
    // A widget's rectangle is relative to its parent, so the button's origin is converted to root
    // coordinates before it is compared with the screen's edges.
    skip->ConvertToRoot(x, y);
    EXPECT_GE(y, ui::dp(8));
    EXPECT_LE(x + skip->GetRect().w, kWidth - ui::dp(8));
    EXPECT_GT(x, kWidth / 2) << "still at the top right";
    EXPECT_LT(y, kHeight / 4);
}

// Runs both ways of asking against both answers. Asking alone must change nothing: the window
// stays on its line until the popup is answered, yes closes it and calls back once, and no leaves
// the same window usable.
TEST_F(NarrativeWindowTest, EscapeOrTheCloseButtonAsksBeforeSkippingAndNoKeepsThePlace) {
    struct Case {
        const char* how;
        bool viaButton;
        bool confirm;
    };
    const Case cases[] = {{"Escape, no", false, false},
                          {"btn_close, no", true, false},
                          {"Escape, yes", false, true},
                          {"btn_close, yes", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The counter belongs to the fixture and the cases share it, so it starts again at zero
        // for each.
        closedCount = 0;
        NarrativeFullScreenWindow* window = open("dlg_flamy_outpost");
        ASSERT_NE(window, nullptr);
        settle();
        tapScreen();
        settle();
        if (c.viaButton) {
            tapOn(window->GetWidgetByID(tb::TBID("btn_close")));
        } else {
            keyUp(tb::TB_KEY_ESC);
        }
        frames(8);
        const auto popups = all<InformationPopup>();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(textOf(popups.front()->GetWidgetByID(tb::TBID("txt_info"))),
                  translate(grelt::Id("WOULD_YOU_LIKE_TO_SKIP_SPEECH").getId()));
        EXPECT_EQ(window->getCurrentLine(), 1u);
        tapOn(popups.front()->GetWidgetByID(tb::TBID(c.confirm ? "btn_ok" : "btn_cancel")));
        frames(10);
        if (c.confirm) {
            EXPECT_EQ(openWindow(), nullptr);
            EXPECT_EQ(closedCount, 1);
        } else {
            ASSERT_EQ(openWindow(), window);
            EXPECT_FALSE(window->isClosing());
            EXPECT_EQ(window->getCurrentLine(), 1u);
            tapScreen();
            EXPECT_EQ(window->getCurrentLine(), 2u) << "the dialogue goes on from where it was";
            // Takes the window down without the popup, since a refused skip leaves it open and the
            // next case needs a screen of its own.
            window->Die();
            frames(1);
        }
    }
}

// Only one of the two dialogues starts the outro, and only when it is tapped to its end. The other
// runs through the same steps to show that closing a dialogue is not enough by itself.
TEST_F(NarrativeWindowTest, TheLastDialogueOfTheStoryStartsTheOutroWhenItCloses) {
    for (const char* dialogue : {"dlg_big_planet_relay", "ss_cloudy_after_mission_7"}) {
        SCOPED_TRACE(dialogue);
        NarrativeFullScreenWindow* window = open(dialogue);
        ASSERT_NE(window, nullptr);
        settle();
        tapScreen();
        // 25 frames are 1.25 s, longer than the second for which a closing tap can be ignored, so
        // the next tap does close the window.
        frames(25);
        tapScreen();
        EXPECT_TRUE(window->isClosing());
        frames(10);
        EXPECT_EQ(openWindow(), nullptr);
        // Comparing with a std::string compares the characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(all<GameOutro>().size(), dialogue == std::string("dlg_big_planet_relay") ? 0u : 1u);
        for (GameOutro* outro : all<GameOutro>()) outro->Die();
        frames(1);
    }
    // Taken down from outside (as a scene change takes the whole GUI down),
    // the story's last dialogue starts nothing.
    NarrativeFullScreenWindow* window = open("ss_cloudy_after_mission_7");
    ASSERT_NE(window, nullptr);
    settle();
    window->Die();
    frames(2);
    // Two closings in the loop and this one make three. Being taken down from outside therefore
    // still calls onClosed, and it is just the outro that is left out.
    EXPECT_EQ(closedCount, 3);
    EXPECT_TRUE(all<GameOutro>().empty());
}

// The portrait belongs to the character and not to the name: two characters of dlg_cold_drones
// share one name but have different pictures. A speaker without a name keeps the layout's picture
// and has the name widget hidden.
TEST_F(NarrativeWindowTest, SpeakersShowTheirPortraitAndName) {
    struct Case {
        const char* dialogue;
        int line;
        const char* portrait;
        const char* name; // null: no name shown
    };
    const Case cases[] = {
        {"dlg_cold_drones", 0, "data/gui_additional/characters/enemy_drone.texture", "CHARACTER_ENEMY_1"},
        {"dlg_cold_drones", 1, "data/gui_additional/characters/enemy_drone_1.texture", "CHARACTER_ENEMY_1"},
        {"dlg_flamy_outpost", 2, "data/gui/assistant.texture", "CHARACTER_UNKNOWN"},
        {"test_strangers", 0, "data/gui/assistant.texture", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialogue) + " line " + std::to_string(c.line));
        NarrativeFullScreenWindow* window = open(c.dialogue);
        ASSERT_NE(window, nullptr);
        settle();
        for (int line = 0; line < c.line; ++line) {
            tapScreen();
            settle();
        }
        tb::TBWidget* bubble = newestBubble(window);
        auto* portrait = bubble->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("assistant_img"));
        ASSERT_NE(portrait, nullptr);
        const tb::TBImage expected = tb::g_image_manager->GetImage(c.portrait);
        // Without this check a picture that failed to load could compare equal to an empty
        // portrait, null against null, and the test would pass for the wrong reason.
        ASSERT_FALSE(expected.IsEmpty());
        EXPECT_EQ(portrait->GetImage().GetBitmap(), expected.GetBitmap());
        tb::TBWidget* name = bubble->GetWidgetByID(tb::TBID("txt_character"));
        if (c.name != nullptr) {
            EXPECT_EQ(name->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
            EXPECT_EQ(textOf(name), translate(grelt::Id(c.name).getId()));
        } else {
            EXPECT_EQ(name->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
        }
        window->Die();
        frames(1);
    }
}

// Both ways in refuse: create returns null and open returns false. The callback is not called even
// after some frames, so a caller that waits for it must look at the result of open and carry on by
// itself.
TEST_F(NarrativeWindowTest, ADialogueWithNothingToSayOpensNothingAndCallersAreToldSo) {
    for (const char* dialogue : {"no_such_dialogue", ""}) {
        EXPECT_EQ(NarrativeFullScreenWindow::create(grelt::Id(dialogue)), nullptr) << dialogue;
        bool closed = false;
        EXPECT_FALSE(NarrativeFullScreenWindow::open(grelt::Id(dialogue), [&] { closed = true; })) << dialogue;
        frames(2);
        EXPECT_FALSE(closed);
    }
    EXPECT_EQ(openWindow(), nullptr);
    EXPECT_TRUE(all<tb::TBWindow>().empty());
}

// The report comes when the window is created, before any line is tapped through. It names each
// unknown speaker once, though the stranger has two of the four lines, and leaves out the agent,
// who is known.
TEST_F(NarrativeWindowTest, CharactersWithoutPortraitOrNameAreReportedOnceAndStillSpeak) {
    NarrativeFullScreenWindow* window = open("test_strangers");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0],
              "narrative: dialogue \"test_strangers\" names \"stranger\", \"nobody\", who have no portrait or name; "
              "they speak with the layout's picture");
    for (int line = 1; line < 4; ++line) {
        settle();
        tapScreen();
    }
    EXPECT_EQ(window->getCurrentLine(), 3u);
    EXPECT_EQ(reported.size(), 1u);
}

// A Japanese character takes three bytes in UTF-8, so a cut at an arbitrary byte would leave
// broken text on the screen. The language has to be loaded before the window opens, because the
// test compares against the text translated afterwards.
TEST_F(NarrativeWindowTest, JapaneseTypedFrameByFrameNeverShowsHalfACharacter) {
    ASSERT_TRUE(grelt::svc().guiManager().loadLanguage("data/gui/language/lng_ja.txt"));
    NarrativeFullScreenWindow* window = open("test_japanese");
    ASSERT_NE(window, nullptr);
    const std::string full = translate(grelt::Id("ss_cloudy_after_mission_7_1").getId());
    ASSERT_GT(full.size(), 30u);
    std::size_t lastLength = 0;
    int steps = 0;
    // One frame at a time, so that every intermediate text is seen. At three characters a frame,
    // the limit of 40 frames allows for about 120 characters and keeps the loop finite if typing
    // stalls.
    for (int frame = 0; frame < 40 && lastLength < full.size(); ++frame) {
        frames(1);
        const std::string shown = bubbleText(newestBubble(window));
        ASSERT_EQ(full.rfind(shown, 0), 0u);
        // Where the shown part ends, a new character begins (or the text ends).
        if (shown.size() < full.size()) {
            // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80.
            // For the bytes E3 81 82, a cut after the first would leave 81 next, which masks to 80
            // and fails; a cut after all three passes.
            EXPECT_NE(static_cast<unsigned char>(full[shown.size()]) & 0xC0, 0x80) << "frame " << frame;
        }
        if (shown.size() != lastLength) ++steps;
        lastLength = shown.size();
    }
    EXPECT_EQ(lastLength, full.size());
    EXPECT_GT(steps, 5) << "typed over several frames, not at once";
}

// The game opens the tutorial's story stages, the script's dialogues and the
// hangar's pending one through the services; the tutorial names its
// dialogues.
TEST_F(NarrativeWindowTest, TheTutorialsStoryStagesOpenTheirDialogues) {
    // Puts the window's own static open in the service slot, so showTutorialStage reaches the real
    // window. These windows do not pass through the fixture's open, so closedCount does not follow
    // them and openWindow has to find them.
    installed.narrativeWindow = &NarrativeFullScreenWindow::open;
    struct Case {
        const char* stage;
        const char* dialogue;
    };
    const Case cases[] = {
        {"TUTORIAL_STAGE_MAP_ENTER_MINING", "tutorial_first_mining"},
        {"TUTORIAL_STAGE_MAP_ENTER_FREEHUNT", "tutorial_first_freehunt"},
        {"TUTORIAL_STAGE_MAP_ENTER_EXPLORATION", "tutorial_first_exploration"},
    };
    for (const Case& c : cases) {
        showTutorialStage(grelt::Id(c.stage));
        NarrativeFullScreenWindow* window = openWindow();
        ASSERT_NE(window, nullptr) << c.stage;
        EXPECT_EQ(window->getDialogue(), grelt::Id(c.dialogue));
        window->Die();
        frames(1);
    }
}

} // namespace
} // namespace zorva::test
