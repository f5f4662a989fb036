#include "game/ui/common/ControlScheme.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/InputManager.h"
#include "engine/platform/Platform.h"
#include "tb/TBLanguage.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using ControlSchemeTest = UiTest;

// A pad wins over a touched screen, which wins over the mouse and keys.
TEST_F(ControlSchemeTest, APadComesFirstThenATouchedScreenElseTheMouse) {
    grelt::InputManager& input = grelt::svc().inputManager();
    EXPECT_EQ(currentControlScheme(), ControlScheme::MOUSE_AND_KEYS);
    grelt::platform::setTouchScreenUsed(true);
    EXPECT_EQ(currentControlScheme(), ControlScheme::TOUCH);
    input.controllerConnected(3, 1);
    EXPECT_EQ(currentControlScheme(), ControlScheme::PAD);
    input.controllerDisconnected(3);
    grelt::platform::setTouchScreenUsed(false);
    EXPECT_EQ(currentControlScheme(), ControlScheme::MOUSE_AND_KEYS);
}

// Each of the four languages has the mouse's and the pad's form of every
// text on how to play, each its own words; the table shows the scheme's
// form under the touch text's key, and the touch text again for a touch
// screen.
TEST_F(ControlSchemeTest, EveryLanguageTellsEachSchemeInItsOwnWords) {
    for (const char* file : {"data/gui/language/lng_en.txt", "data/gui/language/lng_ru.txt",
                             "data/gui/language/lng_ja.txt", "data/gui/language/lng_kr.txt"}) {
        SCOPED_TRACE(file);
        tb::TBLanguage table;
        ASSERT_TRUE(table.Load(file));
        std::map<std::string, std::string> touch;
        for (const ControlSchemeTexts::Forms& form : ControlSchemeTexts::forms()) {
            ASSERT_TRUE(table.HasString(tb::TBID(form.key))) << form.key;
            ASSERT_TRUE(table.HasString(tb::TBID(form.mouseKey))) << form.mouseKey;
            ASSERT_TRUE(table.HasString(tb::TBID(form.padKey))) << form.padKey;
            touch[form.key] = table.GetString(tb::TBID(form.key));
        }
        ControlSchemeTexts texts;
        texts.languageLoaded(table, ControlScheme::MOUSE_AND_KEYS);
        for (const ControlSchemeTexts::Forms& form : ControlSchemeTexts::forms()) {
            const std::string mouse = table.GetString(tb::TBID(form.mouseKey));
            EXPECT_EQ(table.GetString(tb::TBID(form.key)), mouse) << form.key;
            EXPECT_NE(mouse, touch[form.key]) << form.mouseKey;
        }
        texts.show(table, ControlScheme::PAD);
        for (const ControlSchemeTexts::Forms& form : ControlSchemeTexts::forms()) {
            const std::string pad = table.GetString(tb::TBID(form.padKey));
            EXPECT_EQ(table.GetString(tb::TBID(form.key)), pad) << form.key;
            EXPECT_NE(pad, touch[form.key]) << form.padKey;
        }
        texts.show(table, ControlScheme::TOUCH);
        for (const ControlSchemeTexts::Forms& form : ControlSchemeTexts::forms()) {
            EXPECT_EQ(table.GetString(tb::TBID(form.key)), touch[form.key]) << form.key;
        }
    }
}

// The mining lesson tells the player to hold the control that mines in
// the scheme's own words: the HUD's fire button on a touch screen, the
// mouse's left button on the desktop, the right trigger on a pad.
TEST_F(ControlSchemeTest, TheMiningLessonNamesTheSchemesFireControl) {
    const struct {
        const char* file;
        const char* mouse;
        const char* pad;
    } cases[] = {
        {"data/gui/language/lng_en.txt", "left button", "right trigger"},
        {"data/gui/language/lng_ru.txt", "левую кнопку", "правый курок"},
        {"data/gui/language/lng_ja.txt", "左ボタン", "右トリガー"},
        {"data/gui/language/lng_kr.txt", "왼쪽 버튼", "오른쪽 트리거"},
    };
    const tb::TBID lesson("TUTORIAL_INFO_FIRST_MINING");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        tb::TBLanguage table;
        ASSERT_TRUE(table.Load(c.file));
        const std::string fireButton = table.GetString(tb::TBID("HUD_BTN_FIRE"));
        ControlSchemeTexts texts;
        texts.languageLoaded(table, ControlScheme::MOUSE_AND_KEYS);
        std::string shown = table.GetString(lesson);
        EXPECT_NE(shown.find(c.mouse), std::string::npos) << shown;
        EXPECT_EQ(shown.find(fireButton), std::string::npos) << shown;
        texts.show(table, ControlScheme::PAD);
        shown = table.GetString(lesson);
        EXPECT_NE(shown.find(c.pad), std::string::npos) << shown;
        texts.show(table, ControlScheme::TOUCH);
        shown = table.GetString(lesson);
        EXPECT_NE(shown.find(fireButton), std::string::npos) << shown;
        EXPECT_EQ(shown.find(c.mouse), std::string::npos) << shown;
    }
}

// Another language loaded into the table shows that language's forms for
// the scheme shown before; a language without a scheme's form says the
// touch text rather than nothing.
TEST_F(ControlSchemeTest, AReloadedLanguageShowsItsOwnFormsAndAMissingFormLeavesTheTouchText) {
    tb::TBLanguage table;
    ASSERT_TRUE(table.Load("data/gui/language/lng_en.txt"));
    ControlSchemeTexts texts;
    texts.languageLoaded(table, ControlScheme::MOUSE_AND_KEYS);
    EXPECT_STREQ(table.GetString(tb::TBID("TAP_TO_CONTINUE")), "Click to continue");

    table.Clear();
    ASSERT_TRUE(table.Load("data/gui/language/lng_ru.txt"));
    texts.languageLoaded(table, ControlScheme::MOUSE_AND_KEYS);
    EXPECT_STREQ(table.GetString(tb::TBID("TAP_TO_CONTINUE")), table.GetString(tb::TBID("CLICK_TO_CONTINUE")));

    table.Clear();
    const std::string partial = "TAP_TO_CONTINUE: \"Touch\"\nPRESS_X_TO_CONTINUE: \"Pad\"\n";
    ASSERT_TRUE(table.LoadData(partial.data(), partial.size()));
    texts.languageLoaded(table, ControlScheme::MOUSE_AND_KEYS);
    EXPECT_STREQ(table.GetString(tb::TBID("TAP_TO_CONTINUE")), "Touch");
    texts.show(table, ControlScheme::PAD);
    EXPECT_STREQ(table.GetString(tb::TBID("TAP_TO_CONTINUE")), "Pad");
    EXPECT_FALSE(table.HasString(tb::TBID("TUTORIAL_INFO_FIRST_ACTION"))) << "no key is made up";
}

} // namespace
} // namespace zorva::test
