/*
 * Checks that the dialog hides the level interface and pauses the game, and that closing it after
 * that interface is gone still answers and resumes.
 */
#include "game/ui/level/CompleteMissionDialog.h"

#include <vector>

#include "tests/game/ui/level/LevelUiFixture.h"

namespace zorva::test {
namespace {

using CompleteMissionDialogTest = LevelUiTest;

TEST_F(CompleteMissionDialogTest, ADialogThatOutlivesTheLevelInterfaceStillAnswersAndTouchesNothingOfIt) {
    std::vector<bool> answers;
    LevelUi& level = start("ss_flamy_mining");
    auto* dialog = new CompleteMissionDialog(&level, [&answers](bool leave) { answers.push_back(leave); });
    EXPECT_FALSE(level.isUiVisible());
    EXPECT_TRUE(flow.isPaused());
    // From here on the level reference is dangling, so only the answers and the flow are checked.
    ui.reset();
    dialog->Close();
    frames(20);
    EXPECT_EQ(answers, std::vector<bool>{false}) << "closing is going on";
    EXPECT_FALSE(flow.isPaused());
}

} // namespace
} // namespace zorva::test
