/*
 * Steps each mission outro by hand with a fixed frame time and checks how many updates it takes to
 * complete and which camera is in the world once it is built. A table drives the cases: a factory
 * builds the outro, the loop updates it until it reports completion, and the count must fall
 * within that case's range. The cases share one scene and one world.
 */
#include "game/level/OutroWonCinematic.h"

#include <functional>
#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "engine/world/World.h"
#include "game/level/LookAtCamera.h"
#include "game/level/NullOutro.h"
#include "game/level/OutroFailCinematic.h"
#include "game/visuals/PlayerShipCamera.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// The outros run at 1/30 s a frame in a level without a mode.
class OutroTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
    }

    LevelScene* scene = nullptr;
};

TEST_F(OutroTest, EachOutroCompletesOnItsScheduleAndLeavesTheCameraAsItSays) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<MissionCinematic>()> make;
        // Frames of 1/30 s until completed: 2 s, a frame for the step, 1 s
        // of fade.
        int minFrames, maxFrames;
        bool wreckCamera;
    };
    const Case cases[] = {
        {"won", [this] { return std::make_unique<OutroWonCinematic>(scene->getWorld()); }, 90, 92, false},
        {"fail", [this] { return std::make_unique<OutroFailCinematic>(scene->getWorld()); }, 90, 92, true},
        {"null", [] { return std::make_unique<NullOutro>(); }, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grelt::World& world = *grelt::svc().world();
        // An earlier case may have left its own camera in the world, so each one starts again from
        // the player's.
        world.setCamera(scene->getPlayerCamera());
        const glm::quat view = scene->getPlayerCamera()->getOrientation();
        std::unique_ptr<MissionCinematic> outro = c.make();
        auto* lookAt = dynamic_cast<LookAtCamera*>(world.getCamera().get());
        EXPECT_EQ(lookAt != nullptr, c.wreckCamera);
        if (lookAt != nullptr) {
            // A quaternion and its negation are the same rotation, hence the absolute value;
            // 0.9999 allows a turn of about 1.6 degrees.
            EXPECT_GT(std::abs(glm::dot(lookAt->getOrientation(), view)), 0.9999f) << "the view does not jump";
        }
        int frames = 0;
        // The cap ends the loop if an outro never completes; the null outro is complete before any
        // update, so its count stays 0.
        while (!outro->isCompleted() && frames < 200) {
            outro->update(1.0f / 30.0f);
            ++frames;
        }
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
    }
}

} // namespace
} // namespace zorva::test
