#include "game/ui/hangar/GamepadHelpPopup.h"

#include <gtest/gtest.h>

#include <string>

#include "tb/TBID.h"
#include "tb/TBLanguage.h"

#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using GamepadHelpPopupTest = MenuTest;

TEST_F(GamepadHelpPopupTest, ItOpensWithItsSoundAndOkClosesIt) {
    auto* help = new GamepadHelpPopup();
    EXPECT_EQ(soundInstances("event:/CommonSounds/popup_open"), 1);
    frames(6);
    help->GetWidgetByID(tb::TBID("btn_ok"))->InvokeClick();
    frames(2);
    EXPECT_TRUE(all<GamepadHelpPopup>().empty());
}

// The pad's help tells the same controls as the pad's lesson in the level
// (the right trigger fires, the left one launches a missile), then the rest,
// in every language.
TEST(GamepadHelpTexts, TheHelpTellsTheControlsTheLessonTeaches) {
    for (const char* file : {"data/gui/language/lng_en.txt", "data/gui/language/lng_ru.txt",
                             "data/gui/language/lng_ja.txt", "data/gui/language/lng_kr.txt"}) {
        tb::TBLanguage texts;
        ASSERT_TRUE(texts.Load(file)) << file;
        const std::string help = texts.GetString(tb::TBID("GAMEPAD_HELP_TEXT"));
        const std::string lesson = texts.GetString(tb::TBID("GAMEPAD_TUTORIAL_TEXT"));
        EXPECT_EQ(help.rfind(lesson, 0), 0u) << file << ": " << help;
        EXPECT_GT(help.size(), lesson.size()) << file;
    }
}

} // namespace
} // namespace zorva::test
