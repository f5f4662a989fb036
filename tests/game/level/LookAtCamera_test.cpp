/*
 * Turns a camera placed at the origin towards an entity and measures how far its orientation still
 * is from the wanted one. The tests call turn() themselves with a chosen frame time, so no engine
 * frames are needed. The second test gives the camera a world of its own.
 */
#include "game/level/LookAtCamera.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::test {
namespace {

using LookAtCameraTest = EngineTest;

// A quaternion and its negative are the same rotation, hence the absolute value; the cap at 1
// keeps rounding from giving acos a NaN.
float angleBetween(const glm::quat& a, const glm::quat& b) {
    return 2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b))));
}

TEST_F(LookAtCameraTest, TurnsFiveAndAHalfTimesTheFrameTimeOfTheWayToItsTarget) {
    startEngine();
    grelt::World& w = world();
    const grelt::Entity target = w.spawn();
    w.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(target, glm::vec3(50, 0, 0));
    LookAtCamera camera(w, target, glm::vec3(0.0f), 60.0f, 0.1f, 5000.0f);
    const glm::quat wanted = utils::createLookAt(glm::vec3(0.0f), glm::vec3(50, 0, 0), glm::vec3(0, 1, 0));
    const float before = angleBetween(camera.getOrientation(), wanted);
    camera.turn(0.1f);
    // 5.5 times 0.1 s is 0.55 of the way, which leaves 0.45 of the angle.
    EXPECT_NEAR(angleBetween(camera.getOrientation(), wanted), before * 0.45f, 1e-3f);
    for (int i = 0; i < 100; ++i) camera.turn(0.05f);
    EXPECT_NEAR(angleBetween(camera.getOrientation(), wanted), 0.0f, 1e-3f) << "never overshoots";
}

// A camera of a world the engine does not show turns towards its target in
// that world, and listens to that world's time manager only.
TEST_F(LookAtCameraTest, TurnsInTheWorldItIsGivenWhicheverWorldTheEngineShows) {
    startEngine();
    grelt::World own;
    const grelt::Entity target = own.spawn();
    own.sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(target, glm::vec3(50, 0, 0));
    // Placed on the opposite side, so a camera following it would end up facing away from the
    // wanted direction.
    const grelt::Entity decoy = world().spawn();
    world().sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(decoy, glm::vec3(-50, 0, 0));
    LookAtCamera camera(own, target, glm::vec3(0.0f), 60.0f, 0.1f, 5000.0f);
    EXPECT_TRUE(own.timeManager().isListenerActive(&camera));
    EXPECT_FALSE(world().timeManager().isListenerActive(&camera));
    const glm::quat wanted = utils::createLookAt(glm::vec3(0.0f), glm::vec3(50, 0, 0), glm::vec3(0, 1, 0));
    for (int i = 0; i < 100; ++i) camera.turn(0.05f);
    EXPECT_NEAR(angleBetween(camera.getOrientation(), wanted), 0.0f, 1e-3f);
}

} // namespace
} // namespace zorva::test
