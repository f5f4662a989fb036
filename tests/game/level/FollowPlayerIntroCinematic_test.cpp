/*
 * Checks the intro that flies the ship forward for a set time behind a fade. Each case builds the
 * cinematic, sees that the thrust and the hold on the controls are in place before the first
 * update, then runs it to its end and destroys it. The fade and the countdown run side by side, so
 * either may finish first.
 */
#include "game/level/FollowPlayerIntroCinematic.h"

#include <memory>

#include "engine/world/World.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

class FollowPlayerIntroTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
    }
    grelt::World& world() const { return *grelt::svc().world(); }
    bool held() const { return world().getProcessor<PlayerComponentProcessor>().getAccelerationController()->isDisabled(); }

    LevelScene* scene = nullptr;
};

TEST_F(FollowPlayerIntroTest, TheShipFliesAtTenUntilTheTimeIsUpAndIsReleasedAfterwards) {
    struct Case {
        float fade, time;
        int frames;
        bool fadeLeftAtEnd;
    };
    // Frames of 0.1 s, each updating before it asks, as the level does; a
    // countdown shorter than the fade ends on a dark screen.
    for (const Case c : {Case{0.5f, 1.0f, 10, false}, Case{2.0f, 0.5f, 5, true}, Case{0.0f, 0.0f, 1, false}}) {
        // With a fade of 2.0 s and a time of 0.5 s, five frames end the intro while 1.5 s of fade
        // remain, so the fade object still exists. With both at zero, the loop still updates once.
        SCOPED_TRACE(c.time);
        auto intro = std::make_unique<FollowPlayerIntroCinematic>(scene->getWorld(), c.fade, c.time);
        EXPECT_FLOAT_EQ(world().getProcessor<ShipMovementComponentProcessor>().getThrust(scene->getPlayer()), 10.0f);
        EXPECT_TRUE(held());
        int frames = 0;
        do {
            intro->update(0.1f);
            ++frames;
        } while (!intro->isCompleted() && frames < 100);
        EXPECT_NEAR(frames, c.frames, 1);
        EXPECT_EQ(intro->getFade() != nullptr, c.fadeLeftAtEnd);
        intro.reset();
        // The release is checked after destruction, not at completion.
        EXPECT_FALSE(held());
    }
}

} // namespace
} // namespace zorva::test
