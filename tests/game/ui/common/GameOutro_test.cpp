/*
 * Checks that the outro's lines share one font size and that, unlike the intro, it moves on with
 * Enter but not with Escape.
 */
#include "game/ui/common/GameOutro.h"

#include "tb/TBEditField.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using GameOutroTest = UiTest;

TEST_F(GameOutroTest, EnterMovesItOnButEscapeDoesNot) {
    auto* panel = new GameOutro;
    panel->SetRect(tb::TBRect(0, 0, kWidth, kHeight));
    root()->AddChild(panel);
    panel->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
    EXPECT_EQ(textOf(panel->getLines()[0]), "The last raider fleet is broken.");
    EXPECT_EQ(panel->getLines()[1]->GetFontDescription().GetSize(), panel->getLines()[0]->GetFontDescription().GetSize())
        << "the outro keeps one size";
    frames(11);
    ASSERT_EQ(panel->getState(), StoryPanel::LINE_FADING);
    // No frame runs between the two keys, so the fade cannot end by itself and a change of state
    // can only come from the key.
    keyUp(tb::TB_KEY_ESC);
    EXPECT_EQ(panel->getState(), StoryPanel::LINE_FADING);
    keyUp(tb::TB_KEY_ENTER);
    EXPECT_EQ(panel->getState(), StoryPanel::WAITING);
}

} // namespace
} // namespace zorva::test
