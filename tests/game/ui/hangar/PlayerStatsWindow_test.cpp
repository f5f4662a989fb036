/*
 * Checks the player's statistics at three levels: the arithmetic of the level stripe, the rows the
 * window builds from the saved counters, and how those rows fade in and scroll. The window does
 * not put itself up, so each test that needs one adds it to the root, which then owns it.
 */
#include "game/ui/hangar/PlayerStatsWindow.h"

#include <utility>

#include "game/state/GameState.h"
#include "game/state/PlayerStats.h"
#include "game/ui/common/FadeAnimationChain.h"
#include "game/ui/hangar/PlayerLevelWidget.h"
#include "tb/TBLayout.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using PlayerStatsWindowTest = MenuTest;

// With the level running from 100 to 200, 175 gives 75 / 100 = 0.75. Experience outside the level
// is held at the ends: 90 gives 0 and 250 gives 1.
TEST(PlayerLevelWidget, TheStripeShowsTheShareOfTheWayToTheNextLevel) {
    struct Case {
        std::int32_t experience;
        float fraction;
    };
    for (const Case c : {Case{150, 0.5f}, Case{100, 0.0f}, Case{90, 0.0f}, Case{250, 1.0f}, Case{175, 0.75f}}) {
        EXPECT_FLOAT_EQ(PlayerLevelWidget::levelFraction(c.experience, 100, 200), c.fraction) << c.experience;
    }
}

// Only one breed has an entry, and the others must still be listed as 0. Reading them with the
// map's operator[] would add entries to the player's saved counters, which the last two checks
// rule out.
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
    // The eight rows fade in besides the marked widgets, so they are added to the count.
    const int expected = static_cast<int>(marked.size()) + 8;
    ASSERT_GT(marked.size(), 0u);
    std::ostringstream text;
    EventLog log(text);
    // Installed before the first frame, so that no click is missed, and taken out again below
    // because the log and its stream end with this test.
    installed.eventLog = &log;
    // The limit keeps a chain that never finishes from hanging the test.
    for (int i = 0; i < 200 && window->getFadeChain()->isRunning(); ++i) frame();
    installed.eventLog = nullptr;
    const std::string logged = text.str();
    int clicks = 0;
    for (std::size_t at = logged.find("click_1"); at != std::string::npos; at = logged.find("click_1", at + 1)) ++clicks;
    EXPECT_EQ(clicks, expected);
}

// On the desktop the wheel scrolls the rows when the window is too short
// for them all, and only with the pointer over them.
TEST_F(PlayerStatsWindowTest, TheWheelOverTheRowsScrollsThem) {
    auto* window = new PlayerStatsWindow();
    root()->AddChild(window);
    window->SetRect(tb::TBRect(0, 0, kWidth, kHeight / 2));
    frames(2);
    auto* rows = tb::TBSafeCast<tb::TBLayout>(byId(window, "layout_stats_1"));
    ASSERT_NE(rows, nullptr);
    // Without rows beyond the lower edge there would be nothing to scroll, and the checks below
    // would mean little.
    ASSERT_GT(rows->GetLastChild()->GetRect().y + rows->GetLastChild()->GetRect().h, rows->GetRect().h)
        << "the last rows are out of view";
    const auto centreOf = [](tb::TBWidget* widget) {
        int x = widget->GetRect().w / 2;
        int y = widget->GetRect().h / 2;
        widget->ConvertToRoot(x, y);
        return std::pair<int, int>(x, y);
    };
    const auto [titleX, titleY] = centreOf(byId(window, "txt_stats_title"));
    input().onMouseMove(titleX, titleY);
    input().addMouseWheelDelta(-1.0f);
    EXPECT_EQ(rows->GetOverflowScroll(), 0) << "not under the pointer";

    const auto [x, y] = centreOf(rows);
    input().onMouseMove(x, y);
    input().addMouseWheelDelta(-1.0f);
    EXPECT_GT(rows->GetOverflowScroll(), 0);
    EXPECT_LT(rows->GetFirstChild()->GetRect().y, 0) << "the first row went up";
    // Far more than the one step down, so the scroll has to stop at 0.
    input().addMouseWheelDelta(20.0f);
    EXPECT_EQ(rows->GetOverflowScroll(), 0) << "back at the top, and no further";
}

} // namespace
} // namespace zorva::test
