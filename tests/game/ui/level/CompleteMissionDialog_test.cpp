#include "game/ui/level/CompleteMissionDialog.h"

#include <vector>

#include "tests/game/ui/level/LevelUiFixture.h"

namespace zorva::test {
namespace {

using CompleteMissionDialogTest = LevelUiTest;

TEST_F(CompleteMissionDialogTest, ADialogThatOutlivesTheLevelInterfaceStillAnswersAndTouchesNothingOfIt) {
    std::vector<std::int32_t> answers;
    EventBus::Subscription listen = bus.subscribe<events::SimpleEvent>([&](const events::SimpleEvent& e) {
        if (e.id == events::simple_event::LEAVE_MINING_LOCATION || e.id == events::simple_event::GO_ON_MINING) {
            answers.push_back(e.id);
        }
    });
    LevelUi& level = start("ss_flamy_mining");
    auto* dialog = new CompleteMissionDialog(&level);
    EXPECT_FALSE(level.isUiVisible());
    EXPECT_TRUE(flow.isPaused());
    ui.reset();
    dialog->Close();
    frames(20);
    EXPECT_EQ(answers, std::vector<std::int32_t>{events::simple_event::GO_ON_MINING});
    EXPECT_FALSE(flow.isPaused());
}

} // namespace
} // namespace zorva::test
