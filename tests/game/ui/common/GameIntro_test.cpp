/*
 * Plays the story panel with 50 ms frames and checks its states: a line fades in, waits for its
 * reading time, and gives way to the next until all are shown. Taps and keys cut the current stage
 * short, while the next line starts only on a following frame. The tests therefore run a frame
 * after an input before they count the lines started.
 */
#include "game/ui/common/GameIntro.h"

#include "engine/world/World.h"
#include "tb/TBEditField.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

class GameIntroTest : public UiTest {
protected:
    GameIntro* intro() {
        auto* panel = new GameIntro(getGameIntroTexts());
        panel->SetRect(tb::TBRect(0, 0, kWidth, kHeight));
        root()->AddChild(panel);
        // Key events go to the focused widget, so without this the Escape and Enter presses would
        // not reach the panel.
        panel->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
        return panel;
    }
};

// The story's lines, all of one size: the first is no larger than the
// others.
TEST_F(GameIntroTest, SixLinesOfTheStoryAllOfOneSize) {
    GameIntro* panel = intro();
    ASSERT_EQ(panel->getLines().size(), 6u);
    EXPECT_EQ(textOf(panel->getLines()[0]), "The colonies of the outer systems lived in peace for a hundred years.");
    EXPECT_EQ(textOf(panel->getLines()[5]), "Take the ship. Start with Flamy.");
    for (tb::TBEditField* line : panel->getLines()) {
        EXPECT_EQ(line->GetFontDescription().GetSize(), static_cast<std::uint32_t>(ui::dp(22))) << textOf(line);
    }
    EXPECT_EQ(panel->GetSkinBg(), tb::TBID("IntroBack"));
    EXPECT_EQ(panel->GetWidgetByID(tb::TBID("tap_to_continue"))->GetVisibility(), tb::WIDGET_VISIBILITY_INVISIBLE);
}

TEST_F(GameIntroTest, SixTapsShowThePromptAndASeventhClosesItOnce) {
    GameIntro* panel = intro();
    int finished = 0;
    panel->onFinished = [&] { ++finished; };
    frames(11);  // half a second, then the first line starts
    ASSERT_EQ(panel->getLinesStarted(), 1u);
    // Each round needs one tap and one frame: the tap completes the fading line, and the frame
    // starts the next. After the sixth line the frame leads to ALL_SHOWN instead.
    for (int tap = 1; tap <= 6; ++tap) {
        SCOPED_TRACE(tap);
        ASSERT_EQ(panel->getState(), StoryPanel::LINE_FADING);
        tapOn(panel);
        EXPECT_FLOAT_EQ(panel->getLines()[tap - 1]->GetOpacity(), 1.0f) << "the line shows whole at once";
        frame();
    }
    EXPECT_EQ(panel->getState(), StoryPanel::ALL_SHOWN) << "no seventh tap needed for the prompt";
    EXPECT_EQ(panel->GetWidgetByID(tb::TBID("tap_to_continue"))->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    tapOn(panel);
    EXPECT_TRUE(panel->isClosing());
    // The panel removes itself after its closing fade, so the raw pointer must not be used from
    // then on; this one turns null.
    tb::TBWidgetSafePointer alive(panel);
    // 38 frames are 1,900 ms, short of the two seconds; four more make 2,100 ms.
    frames(38);
    EXPECT_EQ(finished, 0) << "the closing fade lasts two seconds";
    frames(4);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(alive.Get(), nullptr);
}

TEST_F(GameIntroTest, EscapeAndEnterMoveItOnAndItRunsWhileTheGameIsPaused) {
    world().pauseSimulation(true);
    GameIntro* panel = intro();
    frames(11);
    EXPECT_EQ(panel->getLinesStarted(), 1u) << "it counts real time, paused or not";
    frames(30);  // the line's 1.3 s fade is over; reading time follows
    EXPECT_EQ(panel->getState(), StoryPanel::WAITING);
    keyUp(tb::TB_KEY_ESC);
    frame();
    EXPECT_EQ(panel->getLinesStarted(), 2u);
    keyUp(tb::TB_KEY_ENTER);
    EXPECT_EQ(panel->getState(), StoryPanel::WAITING) << "the second line shows whole";
    frame();
    EXPECT_EQ(panel->getLinesStarted(), 3u);
    world().pauseSimulation(false);
}

TEST_F(GameIntroTest, LeftAloneEachLineTakesFourSeconds) {
    GameIntro* panel = intro();
    frames(11);
    EXPECT_EQ(panel->getLinesStarted(), 1u);
    // 79 frames are 3,950 ms of the line's 4,000; the two after them reach 4,050 and bring the
    // second line.
    frames(79);  // 1.3 s of fade and 2.7 s of reading, less a frame
    EXPECT_EQ(panel->getLinesStarted(), 1u);
    frames(2);
    EXPECT_EQ(panel->getLinesStarted(), 2u);
}

} // namespace
} // namespace zorva::test
