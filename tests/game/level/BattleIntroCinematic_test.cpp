/*
 * Checks the battle intro over a loaded level: the timing of its steps, skipping it by touch, and
 * where its camera starts. The fixture plays a level before each test. Two tests build the
 * cinematic themselves, while the skip test hands it to the scene, so that touches and frames
 * reach it through the running game. The intro borrows the ship's visibility, the acceleration
 * controls and the world's camera, and these are what the tests read back.
 */
#include "game/level/BattleIntroCinematic.h"

#include <memory>

#include <glm/geometric.hpp>

#include "engine/core/InputManager.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "game/gameplay/PlayerAccelerationController.h"
#include "game/gameplay/PlayerComponentProcessor.h"
#include "game/visuals/PlayerShipCamera.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

class BattleIntroTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_battle_1");
        // A fatal failure in SetUp keeps the test body from running, so the tests use scene
        // without checking it again.
        ASSERT_NE(scene, nullptr);
    }
    grelt::World& world() const { return *grelt::svc().world(); }
    bool held() const { return world().getProcessor<PlayerComponentProcessor>().getAccelerationController()->isDisabled(); }
    bool shipVisible() const { return world().staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(scene->getPlayer()); }
    void tap() {
        grelt::svc().inputManager().onTouch(1, 100, 100, grelt::InputManager::kTouchBegan);
        frame();
        grelt::svc().inputManager().onTouch(1, 100, 100, grelt::InputManager::kTouchEnded);
        frame();
    }

    LevelScene* scene = nullptr;
};

TEST_F(BattleIntroTest, ALargeStepFiresOneStepAndTheBarsGoAtTwoAndAHalfSeconds) {
    BattleIntroCinematic intro(world(), "left", scene);
    EXPECT_FALSE(shipVisible());
    // Five seconds outlast the whole intro, yet a single step fires and the surplus is dropped.
    // Were it carried over, the bars would not still wait their full 0.9 + 0.1 s after the thrust
    // step.
    intro.update(5.0f);
    EXPECT_FALSE(shipVisible()) << "only the warp's step fired";
    intro.update(0.5f);
    EXPECT_TRUE(shipVisible());
    intro.update(0.5f);
    EXPECT_TRUE(intro.getBars().isShown());
    intro.update(0.9f);
    EXPECT_TRUE(intro.getBars().isShown()) << "1.0 s after the thrust step, not before";
    intro.update(0.1f);
    EXPECT_FALSE(intro.getBars().isShown());
    EXPECT_FALSE(intro.isCompleted());
}

TEST_F(BattleIntroTest, TheSecondTapSkipsAndTheLevelGetsAllBack) {
    scene->setCinematic(std::make_unique<BattleIntroCinematic>(world(), "right", scene), nullptr);
    tap();
    ASSERT_NE(scene->getCinematic(), nullptr) << "the first tap only shows the prompt";
    tap();
    EXPECT_EQ(scene->getCinematic(), nullptr);
    EXPECT_TRUE(shipVisible());
    EXPECT_FALSE(held());
    EXPECT_EQ(world().getCamera(), scene->getPlayerCamera());
    EXPECT_TRUE(logged("event:/Gameplay/battle_intro_noise"));
}

TEST_F(BattleIntroTest, AnUnknownDirectionFliesFromTheOrigin) {
    // "up" is neither of the directions the other tests pass, so this covers the fallback.
    BattleIntroCinematic intro(world(), "up", scene);
    frame();
    EXPECT_LT(glm::length(world().getCamera()->getPosition()), 1e-3f);
}

} // namespace
} // namespace zorva::test
