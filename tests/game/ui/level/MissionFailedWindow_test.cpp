#include "game/ui/level/MissionFailedWindow.h"

#include <string>

#include "tests/game/ui/level/LevelUiFixture.h"

namespace zorva::test {
namespace {

using MissionFailedWindowTest = LevelUiTest;

// The lost mission's window says what went with the ship on that kind of
// mission: a battle's ship carries no cargo, a mining trip's does.
TEST_F(MissionFailedWindowTest, SaysWhatTheKindOfMissionLostWithTheShip) {
    const struct {
        const char* mission;
        const char* said;
    } cases[] = {
        {"ss_flamy_battle_1", "Your ship was lost, and the battle with it."},
        {"ss_flamy_freehunt", "Your ship was lost, and the battle with it."},
        {"ss_big_planet_exploration", "Your ship was lost, and the search with it."},
        {"ss_flamy_mining", "Your ship was lost, and its cargo with it."},
    };
    for (const auto& c : cases) {
        ASSERT_NE(mission(c.mission), nullptr) << c.mission;
        auto* window = new MissionFailedWindow(world(), mission(c.mission));
        root()->AddChild(window);
        tb::TBWidget* description = window->GetWidgetByID(tb::TBID("txt_descr"));
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(std::string(description->GetText().CStr()), c.said) << c.mission;
        window->Die();
        frames(2);
    }
}

} // namespace
} // namespace zorva::test
