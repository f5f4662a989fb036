/*
 * Steps the three flyby cameras by hand and checks their path and their turning. The points kP0,
 * kP1 and kP2 describe one flight shared by the tests, and the level supplies the world, the ship
 * and the ship camera that the flybys need. Positions are checked at the ends of a flight;
 * orientation is compared with a slerp worked out in the test.
 */
#include "game/level/FlybyCamera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/level/FlybyCameraBoss.h"
#include "game/level/FlybyCameraLookAtPoint.h"
#include "game/level/FlybyCameraPlayer.h"
#include "game/visuals/PlayerShipCamera.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

const glm::vec3 kP0(100.0f, 20.0f, 0.0f);
const glm::vec3 kP1(50.0f, 40.0f, 50.0f);
const glm::vec3 kP2(0.0f, 10.0f, 100.0f);

class FlybyCameraTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        scene = play("ss_flamy_battle_1");
        ASSERT_NE(scene, nullptr);
    }
    static float distance(const glm::vec3& a, const glm::vec3& b) { return glm::distance(a, b); }

    LevelScene* scene = nullptr;
};

TEST_F(FlybyCameraTest, TheFlightsRunFromTheirStartToTheirEndInTheirTime) {
    FlybyCameraLookAtPoint point(scene->getWorld(), glm::vec3(0.0f), 2.0f, kP0, kP1, kP2, 60.0f, 1.0f, 6500.0f);
    FlybyCameraBoss boss(scene->getWorld(), scene->getPlayer(), 2.0f, kP0, kP0, kP1, kP2, 60.0f, 1.0f, 6500.0f);
    FlybyCameraPlayer player(scene->getWorld(), scene->getPlayerCamera().get(), 2.0f, kP0, kP1, kP2, 60.0f, 1.0f,
                             6500.0f);
    // The casts give the braced list one element type, which the loop needs to walk three
    // different classes through their common base.
    for (FlybyCamera* camera : {static_cast<FlybyCamera*>(&point), static_cast<FlybyCamera*>(&boss),
                                static_cast<FlybyCamera*>(&player)}) {
        camera->step(0.5f);
        EXPECT_LT(distance(camera->getPosition(), kP0), 1e-4f) << "t = 0 sits on the start";
        // The first 0.5 s step leaves the camera on its start, so these five bring it 2.5 s along
        // a 2 s flight. It has to stop at the end and not run past it.
        for (int i = 0; i < 5; ++i) camera->step(0.5f);
    }
    EXPECT_LT(distance(point.getPosition(), kP2), 1e-4f);
    EXPECT_LT(distance(boss.getPosition(), kP2), 1e-4f);
    EXPECT_LT(distance(player.getPosition(), scene->getPlayerCamera()->getPosition()), 1e-4f)
        << "the player flyby lands on the ship camera";
}

TEST_F(FlybyCameraTest, AFrameOfATenthTurnsFiftyFivePercentOfTheWay) {
    // All three points are the same, so the camera stays put and only its rotation changes. The 10
    // s length keeps it in flight through all 61 steps.
    FlybyCameraLookAtPoint camera(scene->getWorld(), glm::vec3(0.0f, 0.0f, 300.0f), 10.0f, kP0, kP0, kP0, 60.0f, 1.0f,
                                  6500.0f);
    const glm::quat away = glm::angleAxis(1.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    camera.setOrientation(away);
    const glm::quat wanted = utils::createLookAt(kP0, glm::vec3(0.0f, 0.0f, 300.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    camera.step(0.1f);
    const glm::quat expected = glm::slerp(away, wanted, 0.55f);
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_GT(std::abs(glm::dot(camera.getOrientation(), expected)), 0.99999f);
    // Each step leaves 45% of the remaining turn, so after sixty more nothing measurable is left.
    for (int i = 0; i < 60; ++i) camera.step(0.1f);
    EXPECT_NEAR(camera.getRight().y, 0.0f, 1e-4f) << "settled, its up leans on (0, 1, 0): no roll";
}

TEST_F(FlybyCameraTest, AZeroSecondFlightSitsOnItsEndAndABossWithoutTargetKeepsItsView) {
    FlybyCameraBoss lost(scene->getWorld(), grelt::Entity(), 0.0f, kP0, kP0, kP1, kP2, 60.0f, 1.0f, 6500.0f);
    const glm::quat view = lost.getOrientation();
    lost.step(1.0f / 30.0f);
    // A position spoilt by dividing by the zero length would be NaN, and that fails this
    // comparison too.
    EXPECT_LT(distance(lost.getPosition(), kP2), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(lost.getOrientation(), view)), 0.99999f);
}

} // namespace
} // namespace zorva::test
