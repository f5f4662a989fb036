#include "game/level/GamepadTutorialOverlay.h"

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

class GamepadTutorialOverlayTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
    }
    static tb::TBWidget* guiRoot() { return grelt::svc().guiManager().getRoot(); }
    static GamepadTutorialOverlay* open() {
        for (tb::TBWidget* child = guiRoot()->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (auto* overlay = tb::TBSafeCast<GamepadTutorialOverlay>(child)) return overlay;
        }
        return nullptr;
    }
    static void click() {
        guiRoot()->InvokePointerDown(160, 90, 1, tb::TB_MODIFIER_NONE, false);
        guiRoot()->InvokePointerUp(160, 90, tb::TB_MODIFIER_NONE, false);
    }
    static void keyUp(tb::SPECIAL_KEY key) { guiRoot()->InvokeKey(0, key, tb::TB_MODIFIER_NONE, false); }
};

// The overlay the tutorial opens with a hold on the game: deaf for two
// seconds, its prompt hidden; then a click, or Enter let go, closes it and
// lets go of its hold, and the game goes on; other keys and Escape's own
// closing are not among them while it is locked.
TEST_F(GamepadTutorialOverlayTest, IgnoresTwoSecondsThenClosesOnAClickOrEnterAndResumes) {
    struct Case {
        const char* name;
        void (*confirm)();
    };
    const Case cases[] = {{"click", &click}, {"enter", [] { keyUp(tb::TB_KEY_ENTER); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* overlay = new GamepadTutorialOverlay(GamepadTutorialOverlay::kLayout, game->holdGame());
        EXPECT_TRUE(game->isPaused());
        ASSERT_EQ(open(), overlay);
        EXPECT_EQ(overlay->GetRect(), tb::TBRect(0, 0, 320, 180));
        ASSERT_NE(overlay->getTapToContinue(), nullptr);
        EXPECT_FALSE(overlay->getTapToContinue()->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE);

        frames(38);  // 1.9 s
        click();
        keyUp(tb::TB_KEY_ENTER);
        keyUp(tb::TB_KEY_ESC);
        frames(1);
        ASSERT_EQ(open(), overlay) << "every input is swallowed for two seconds";
        EXPECT_TRUE(overlay->isLocked());
        EXPECT_TRUE(game->isPaused());

        frames(2);
        EXPECT_FALSE(overlay->isLocked());
        EXPECT_TRUE(overlay->getTapToContinue()->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE);
        keyUp(tb::TB_KEY_UP);
        frames(1);
        ASSERT_EQ(open(), overlay) << "a key other than Enter does not close it";
        EXPECT_TRUE(game->isPaused());

        c.confirm();
        frames(1);
        EXPECT_EQ(open(), nullptr);
        EXPECT_FALSE(game->isPaused());
    }
}

} // namespace
} // namespace zorva::test
