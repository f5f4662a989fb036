/*
 * Spawns entities from JSON and checks that the mesh, sprite and animated mesh loaders each hand
 * their path to the matching processor. The files are loaded first, then one entity is described
 * with three components, and the processors are asked whether they hold it. A second entity gets
 * the same types with unusable paths.
 */
#include "engine/scene/MeshComponentLoaders.h"

#include <json/value.h>

#include "engine/scene/AnimatedMeshComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/ComponentTypes.h"
#include "tests/engine/scene/MeshSceneFixture.h"

namespace grelt {
namespace {

class MeshComponentLoadersTest : public test::RecordingMeshScene {};

TEST_F(MeshComponentLoadersTest, EachLoaderAddsItsComponentFromPath) {
    ASSERT_TRUE(load({"data/meshes/crate.mesh", "data/textures/sprite.texture", "data/objects/lootbox/box.anim"}));
    auto& animated = addAnimatedMeshProcessor(*world, resources, {});
    Json::Value entity;
    // Appends one component of the form type plus data.path to the entity under construction, so
    // the three calls below build a single description.
    auto add = [&](const char* type, const char* path) {
        Json::Value component;
        component["type"] = type;
        if (path != nullptr) component["data"]["path"] = path;
        entity["components"].append(component);
    };
    add(component_types::kMesh, "data/meshes/crate.mesh");
    add(component_types::kSprite2D, "data/textures/sprite.texture");
    add(component_types::kAnimatedMesh, "data/objects/lootbox/box.anim");
    const Entity made = world->spawnFromJson(entity);
    EXPECT_TRUE(world->staticMesh<StaticMeshComponentProcessor>().has(made));
    EXPECT_TRUE(world->sprite2d<Sprite2DComponentProcessor>().has(made));
    EXPECT_TRUE(animated.has(made));

    Json::Value empty;
    for (const char* type : {component_types::kMesh, component_types::kSprite2D, component_types::kAnimatedMesh}) {
        Json::Value component;
        component["type"] = type;
        // A number in place of the path string: the loaders must add nothing, yet the spawn itself
        // still goes through.
        component["data"]["path"] = 5;
        empty["components"].append(component);
    }
    const Entity none = world->spawnFromJson(empty);
    EXPECT_FALSE(world->staticMesh<StaticMeshComponentProcessor>().has(none));
    EXPECT_FALSE(world->sprite2d<Sprite2DComponentProcessor>().has(none));
    EXPECT_FALSE(animated.has(none));
}

} // namespace
} // namespace grelt
