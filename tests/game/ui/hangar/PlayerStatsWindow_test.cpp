#include "game/ui/hangar/PlayerStatsWindow.h"

#include "game/state/GameState.h"
#include "game/state/PlayerStats.h"
#include "game/ui/common/FadeAnimationChain.h"
#include "game/ui/hangar/PlayerLevelWidget.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using PlayerStatsWindowTest = MenuTest;

TEST(PlayerLevelWidget, TheStripeShowsTheShareOfTheWayToTheNextLevel) {
    struct Case {
        std::int32_t experience;
        float fraction;
    };
    for (const Case c : {Case{150, 0.5f}, Case{100, 0.0f}, Case{90, 0.0f}, Case{250, 1.0f}, Case{175, 0.75f}}) {
        EXPECT_FLOAT_EQ(PlayerLevelWidget::levelFraction(c.experience, 100, 200), c.fraction) << c.experience;
    }
}

TEST_F(PlayerStatsWindowTest, ListsTheEightCountersInOrderWithoutMakingEntries) {
    state->m_stats->m_killsByBreedId["fighters"] = 7;
    state->m_stats->m_oreMined = 42;
    auto* window = new PlayerStatsWindow();
    root()->AddChild(window);
    std::vector<std::string> rows;
    for (tb::TBWidget* row = byId(window, "layout_stats_1")->GetFirstChild(); row != nullptr; row = row->GetNext()) {
        rows.push_back(textOf(byId(row, "txt_descr")) + "=" + textOf(byId(row, "txt_value")));
    }
    const std::vector<std::string> expected = {
        "Drones destroyed=0", "Fighters destroyed=7", "Transports destroyed=0", "Medium ships destroyed=0",
        "Capital ships destroyed=0", "Bosses destroyed=0",
        "Systems unlocked=" + std::to_string(state->m_unlockedSolarSystems.size()), "Ore mined=42"};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(state->m_stats->m_killsByBreedId.count("boss"), 0u) << "reading made no entry";
    EXPECT_EQ(state->m_stats->m_killsByBreedId.size(), 1u);
}

TEST_F(PlayerStatsWindowTest, EveryMarkedPartAndRowFadesInWithItsClick) {
    auto* window = new PlayerStatsWindow();
    root()->AddChild(window);
    std::vector<tb::TBWidget*> marked;
    PlayerStatsWindow::collectFadeWidgets(window, marked);
    const int expected = static_cast<int>(marked.size()) + 8;
    ASSERT_GT(marked.size(), 0u);
    std::ostringstream text;
    EventLog log(text);
    installed.eventLog = &log;
    for (int i = 0; i < 200 && window->getFadeChain()->isRunning(); ++i) frame();
    installed.eventLog = nullptr;
    const std::string logged = text.str();
    int clicks = 0;
    for (std::size_t at = logged.find("click_1"); at != std::string::npos; at = logged.find("click_1", at + 1)) ++clicks;
    EXPECT_EQ(clicks, expected);
}

} // namespace
} // namespace zorva::test
