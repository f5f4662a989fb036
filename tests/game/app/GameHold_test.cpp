#include "game/app/GameHold.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zorva {
namespace {

// The flow's side: what it heard, held or free, each time the holds changed.
class GameHoldTest : public ::testing::Test {
protected:
    GameHold::Set holds{[this] { heard.push_back(holds.any()); }};
    std::vector<bool> heard;
};

// Each holder lets go of its own hold only, in whatever order they go, and
// twice is once: the game is free only when the last of them has gone.
TEST_F(GameHoldTest, TheGameIsFreeOnlyOnceEveryHolderHasLetGoOfItsOwn) {
    GameHold menu = holds.take();
    GameHold lesson = holds.take();
    EXPECT_TRUE(menu.isHeld());
    lesson.release();
    lesson.release();
    EXPECT_FALSE(lesson.isHeld());
    EXPECT_TRUE(holds.any()) << "a lesson closing under the menu leaves it held";
    {
        GameHold window = holds.take();
        GameHold moved = std::move(window);
        EXPECT_FALSE(window.isHeld());
        EXPECT_TRUE(moved.isHeld());
    }
    EXPECT_TRUE(holds.any()) << "a hold that went let go of itself, once";
    menu = GameHold();
    EXPECT_FALSE(holds.any()) << "replaced, the menu's hold let go";
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

// A scene's holds end with it: their holders letting go afterwards does not
// free what the next scene holds.
TEST_F(GameHoldTest, HoldsOfAnEndedSceneLetGoOfNothingAfterwards) {
    GameHold old = holds.take();
    auto shared = std::make_shared<GameHold>(holds.take());
    holds.endAll();
    EXPECT_FALSE(holds.any());
    EXPECT_FALSE(old.isHeld());
    GameHold next = holds.take();
    old.release();
    shared.reset();
    EXPECT_TRUE(holds.any());
    EXPECT_TRUE(next.isHeld());
    holds.endAll();
    holds.endAll();
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
}

// Without a flow there is nothing to hold: the hold holds nothing.
TEST(GameHold, WithoutAFlowAHoldHoldsNothing) {
    GameHold hold = GameHold::take();
    EXPECT_FALSE(hold.isHeld());
    hold.release();
    const std::shared_ptr<GameHold> shared = GameHold::share();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->isHeld());
}

} // namespace
} // namespace zorva
