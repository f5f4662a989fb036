/*
 * Checks that the modal spinner blocks input exactly while it is up, whichever way it ends: hidden
 * by its owner, given up after twenty seconds, or swept away with the root widget. The tests read
 * both the widget tree and the input manager, since the two must agree.
 */
#include "game/ui/common/ModalSpinner.h"

#include "engine/core/InputManager.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using ModalSpinnerTest = UiTest;

int spinnersOnScreen() {
    int count = 0;
    for (tb::TBWidget* c = grelt::svc().guiManager().getRoot()->GetFirstChild(); c != nullptr; c = c->GetNext()) {
        // The condition adds 1 or 0. A dying child can still be linked under the root, so it is
        // left out of the count.
        count += c->GetWidgetByID(tb::TBID("__modal_spinner_bg")) != nullptr && !c->GetIsDying();
    }
    return count;
}

TEST_F(ModalSpinnerTest, ShownTwiceHiddenOnceGivesInputBack) {
    utils::showModalSpinner();
    utils::showModalSpinner();
    frames(1);
    EXPECT_EQ(spinnersOnScreen(), 1);
    EXPECT_FALSE(input().isEnabled());
    utils::hideModalSpinner();
    EXPECT_TRUE(input().isEnabled());
    EXPECT_FALSE(utils::isModalSpinnerShown());
    utils::hideModalSpinner();  // none left: nothing happens
    EXPECT_TRUE(input().isEnabled());
}

TEST_F(ModalSpinnerTest, ItStaysOnTopOfWhatComesAfterIt) {
    utils::showModalSpinner();
    root()->AddChild(new tb::TBWidget);
    frames(1);
    EXPECT_NE(root()->GetLastChild()->GetWidgetByID(tb::TBID("__modal_spinner_bg")), nullptr);
}

TEST_F(ModalSpinnerTest, AnAnswerThatNeverComesGivesUpAfterTwentySeconds) {
    int gaveUp = 0;
    utils::showModalSpinner([&] { ++gaveUp; });
    // One second a frame turns frame counts into seconds: 19 frames stay under the limit, and 3
    // more pass it at 22 s.
    grelt::svc().timer().setFixedFrameTime(1.0f);
    frames(19);
    EXPECT_FALSE(input().isEnabled()) << "still waiting after 19 s";
    frames(3);
    EXPECT_TRUE(input().isEnabled());
    EXPECT_EQ(spinnersOnScreen(), 0);
    EXPECT_EQ(gaveUp, 1);
    frames(25);
    EXPECT_EQ(gaveUp, 1);

    // Hidden in time: the owner never hears of giving up.
    utils::showModalSpinner([&] { ++gaveUp; });
    frames(5);
    utils::hideModalSpinner();
    frames(25);
    EXPECT_EQ(gaveUp, 1);
    grelt::svc().timer().setFixedFrameTime(0.0f);
}

TEST_F(ModalSpinnerTest, ASceneChangeTakesTheSpinnerAndGivesInputBack) {
    utils::showModalSpinner();
    grelt::svc().guiManager().replaceRoot();
    EXPECT_TRUE(input().isEnabled());
}

} // namespace
} // namespace zorva::test
