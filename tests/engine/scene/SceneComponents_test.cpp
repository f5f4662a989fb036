/*
 * Checks what registerSceneComponents gives a world: a scene graph record for a spawned entity, a
 * hierarchy that is the same scene graph, and a default camera that can be replaced.
 */
#include "engine/scene/SceneComponents.h"

#include <gtest/gtest.h>

#include "engine/scene/Camera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"

namespace grelt {
namespace {

TEST(SceneComponents, WorldsGetASceneGraphRecordPerEntityAndTheDefaultCamera) {
    WorldBuiltins builtins;
    registerSceneComponents(builtins);
    World world(builtins);

    const auto camera = world.getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getPosition(), glm::vec3(0.0f));
    EXPECT_EQ(camera->getFov(), 60.0f);
    EXPECT_EQ(camera->getNear(), 1.0f);
    EXPECT_EQ(camera->getFar(), 5000.0f);

    const Entity first = world.spawn();
    const Entity second = world.spawn();
    EXPECT_EQ(first.getID(), 0x80000u);
    EXPECT_EQ(second.getID(), 0x80001u);
    EXPECT_TRUE(world.sceneGraph().has(first));
    EXPECT_TRUE(world.sceneGraph().has(second));
    EXPECT_EQ(world.hierarchy(), &world.sceneGraph());
}

TEST(SceneComponents, ReplacingTheCameraReleasesTheOldOne) {
    WorldBuiltins builtins;
    registerSceneComponents(builtins);
    World world(builtins);
    // A weak pointer, so the test does not keep the camera alive itself. It expires only if the
    // world held the last strong reference and let go of it in setCamera.
    std::weak_ptr<Camera> old = world.getCamera();
    world.setCamera(std::make_shared<Camera>(glm::vec3(1.0f), 45.0f, 0.1f, 100.0f));
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(world.getCamera()->getFov(), 45.0f);
    // Destroying the world's contents also drops the camera, though the World object itself still
    // exists.
    world.destroyWorld();
    EXPECT_EQ(world.getCamera(), nullptr);
}

}  // namespace
}  // namespace grelt
