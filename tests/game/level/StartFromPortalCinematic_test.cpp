/*
 * Plays the portal intro in a scene and checks what it takes from the player and gives back: top
 * speed, acceleration, visibility of the ship and the camera. SetUp hands the intro to the scene
 * with a callback that counts completions, and the tests then run frames. One test lets it finish
 * by itself; the others replace it with a null cinematic, once after the ship has appeared and
 * once before, and expect the same restored state without the callback.
 */
#include "game/level/StartFromPortalCinematic.h"

#include <memory>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "game/visuals/PlayerShipCamera.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// The portal intro installed by hand in a level without a mode, so that
// nothing else moves the ship or the camera. Frames last 50 ms.
class PortalIntroTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
        ship = scene->getPlayer();
        // Read before the intro is built, as the intro lowers it and the tests later compare
        // against this value.
        topSpeed = movement().getMaxSpeed(ship);
        // If the normal top speed were not above the held one, the tests could not tell a held
        // ship from a released one.
        ASSERT_GT(topSpeed, StartFromPortalCinematic::kHeldMaxSpeed);
        auto cinematic = std::make_unique<StartFromPortalCinematic>(scene->getWorld(), glm::vec3(20.0f, 5.0f, 40.0f),
                                                                    glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(0.0f));
        // The scene owns the intro after the move below, so this pointer is only good until the
        // cinematic ends or is replaced.
        intro = cinematic.get();
        scene->setCinematic(std::move(cinematic), [this] { ++completions; });
    }

    grelt::World& world() const { return *grelt::svc().world(); }
    ShipMovementComponentProcessor& movement() const { return world().getProcessor<ShipMovementComponentProcessor>(); }
    bool shipVisible() const { return world().staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(ship); }
    bool held() const {
        return world().getProcessor<PlayerComponentProcessor>().getAccelerationController()->isDisabled();
    }

    LevelScene* scene = nullptr;
    StartFromPortalCinematic* intro = nullptr;
    grelt::Entity ship;
    float topSpeed = 0.0f;
    int completions = 0;
};

TEST_F(PortalIntroTest, TheShipKeepsTopSpeedTenUntilTheFadeEndsThenAllIsGivenBack) {
    EXPECT_NE(world().getCamera(), scene->getPlayerCamera());
    EXPECT_FALSE(shipVisible());
    int frames = 0;
    bool shownAt18 = false;
    while (completions == 0 && frames < 200) {
        // Checked before each frame, so the first pass covers the state right after the intro was
        // installed.
        EXPECT_FLOAT_EQ(movement().getMaxSpeed(ship), StartFromPortalCinematic::kHeldMaxSpeed) << "frame " << frames;
        EXPECT_TRUE(held());
        frame();
        ++frames;
        // 18 frames of 50 ms are 0.9 s. The value is sampled here because the ship is visible
        // after the end in any case.
        if (frames == 18) shownAt18 = shipVisible();
    }
    ASSERT_EQ(completions, 1);
    // Steps at 0.2, 0.5, 0.9 and 2.1 s, each fired a frame late at most, then
    // the 1.5 s return and the 0.2 s fade: about 3.8 s.
    EXPECT_GE(frames, 76);
    // 3.8 s are 76 frames of 50 ms; the eight extra frames leave room for the late steps.
    EXPECT_LE(frames, 84);
    EXPECT_TRUE(shownAt18) << "the ship leaves the portal at 0.9 s";
    EXPECT_FLOAT_EQ(movement().getMaxSpeed(ship), topSpeed);
    EXPECT_FALSE(held());
    EXPECT_TRUE(shipVisible());
    EXPECT_EQ(world().getCamera(), scene->getPlayerCamera());
}

TEST_F(PortalIntroTest, CutShortAtOneSecondItStillGivesEverythingBack) {
    // Twenty frames make 1 s, after the ship has appeared at 0.9 s and before the step at 2.1 s.
    for (int i = 0; i < 20; ++i) frame();
    // The entity is copied out while the intro still exists, and must be alive now for the last
    // check to show that cutting the intro short removes it.
    const grelt::Entity effect = intro->getPortalEffect();
    ASSERT_TRUE(world().alive(effect));
    scene->setCinematic(nullptr, nullptr);
    EXPECT_EQ(completions, 0) << "a replaced cinematic's callback is dropped";
    EXPECT_FALSE(held());
    EXPECT_TRUE(shipVisible());
    EXPECT_FLOAT_EQ(movement().getMaxSpeed(ship), topSpeed);
    EXPECT_EQ(world().getCamera(), scene->getPlayerCamera());
    EXPECT_FALSE(world().alive(effect));
}

TEST_F(PortalIntroTest, CutShortBeforeTheShipShowsItIsShownAnyway) {
    // One frame is 0.05 s, long before the ship appears, so showing it is left to the end of the
    // intro.
    frame();
    ASSERT_FALSE(shipVisible());
    scene->setCinematic(nullptr, nullptr);
    EXPECT_TRUE(shipVisible());
    EXPECT_FALSE(held());
}

} // namespace
} // namespace zorva::test
