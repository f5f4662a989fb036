/*
 * Follows the free hunt's results panel from the script table that fills it to the end of the
 * outro. Building the outro pauses the world and puts the panel under the GUI root, where panel()
 * finds it. Pressing the panel's button resumes the world, and only then does the outro advance
 * through its fade and let the scene report its end. The second test breaks that chain by
 * destroying the outro before the button is pressed.
 */
#include "game/level/FreeHuntOutroCinematic.h"

#include <memory>

#include "engine/world/World.h"
#include "game/ui/common/FreehuntMatchResults.h"
#include "game/ui/common/UiServices.h"
#include "sqrat.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// The free hunt's close, installed on a level without a mode as the battle
// mode installs it; every frame lasts 50 ms.
class FreeHuntOutroTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
    }

    // Looks only at the root's direct children and returns the first panel, or null when there is
    // none.
    FreehuntMatchResults* panel() const {
        for (tb::TBWidget* child = ui::guiRoot()->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (auto* results = tb::TBSafeCast<FreehuntMatchResults>(child)) return results;
        }
        return nullptr;
    }

    LevelScene* scene = nullptr;
};

TEST_F(FreeHuntOutroTest, TheResultsHoldTheGameUntilTheyAreLeftThenTheScreenFadesForASecond) {
    Sqrat::Table table(Sqrat::DefaultVM::Get());
    // The values have deliberately mixed types: 12.9 is cut to 12, not rounded to 13, true counts
    // as 1, text that is no number reads 0, and a negative count is shown as it is.
    table.SetValue("score", 12.9f);
    table.SetValue("killsCount", true);
    table.SetValue("assists", "three");
    table.SetValue("deaths", -2);
    bool ended = false;
    scene->setCinematic(std::make_unique<FreeHuntOutroCinematic>(scene->getWorld(), table), [&] { ended = true; });

    EXPECT_TRUE(grelt::svc().world()->isPaused());
    FreehuntMatchResults* results = panel();
    ASSERT_NE(results, nullptr);
    const struct {
        const char* id;
        const char* text;
    } rows[] = {{"txt_scores", "12"}, {"txt_kills", "1"}, {"txt_assists", "0"}, {"txt_deaths", "-2"}};
    for (const auto& row : rows) EXPECT_EQ(textOf(results->GetWidgetByID(tb::TBID(row.id))), row.text) << row.id;
    tb::TBWidget* next = results->GetWidgetByID(tb::TBID("tap_to_continue_btn"));
    EXPECT_EQ(tb::TBWidget::focused_widget, next) << "a pad can press it";
    EXPECT_TRUE(tb::TBWidget::GetAutoFocusState());

    // 100 frames of 50 ms are 5 s, far more than the fade needs, so an outro running in spite of
    // the pause would have ended.
    frames(100);
    EXPECT_FALSE(ended) << "the paused level does not run the outro";
    EXPECT_NE(scene->getCinematic(), nullptr);

    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    EXPECT_TRUE(next->InvokeEvent(click));
    EXPECT_FALSE(grelt::svc().world()->isPaused());
    // This local hides the fixture's frames(n) for the rest of the test; single frames still go
    // through frame().
    int frames = 0;
    while (!ended && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_TRUE(ended);
    // 1 s of fade at 50 ms a frame, and the frame the level ends it in.
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 22);
}

TEST_F(FreeHuntOutroTest, APanelLeftAfterItsOutroIsGoneOnlyResumesTheGame) {
    Sqrat::Table table(Sqrat::DefaultVM::Get());
    auto outro = std::make_unique<FreeHuntOutroCinematic>(scene->getWorld(), table);
    FreehuntMatchResults* results = panel();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(textOf(results->GetWidgetByID(tb::TBID("txt_scores"))), "0") << "a missing count reads 0";
    // The panel outlives the outro, so its button must work without it. The results pointer is
    // still used below.
    outro.reset();
    tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK);
    EXPECT_TRUE(results->GetWidgetByID(tb::TBID("tap_to_continue_btn"))->InvokeEvent(click));
    EXPECT_FALSE(grelt::svc().world()->isPaused());
}

} // namespace
} // namespace zorva::test
