/*
 * Checks how mesh entities become render operations: each part yields one operation per pass of
 * its material, and the pass decides whether it lands in the lit or the transparent group. Tests
 * place meshes in front of or behind the camera, change materials or switches, then call collect()
 * and count what is left. The last test renders a lit crate and compares the frame with a stored
 * image.
 */
#include "engine/scene/StaticMeshComponentProcessor.h"

#include "engine/resources/MaterialLib.h"
#include "tests/engine/scene/MeshSceneFixture.h"

namespace grelt {
namespace {

class StaticMeshTest : public test::RecordingMeshScene {
protected:
    void SetUp() override {
        RecordingMeshScene::SetUp();
        ASSERT_TRUE(load({"data/meshes/ship.mesh", "data/meshes/crate.mesh"}));
    }
    StaticMeshComponentProcessor& meshes() { return world->staticMesh<StaticMeshComponentProcessor>(); }
    Entity spawnAt(const char* mesh, const glm::vec3& position) {
        Entity entity = world->spawn();
        sceneGraph().setPosition(entity, position);
        meshes().add(entity, Id(mesh));
        return entity;
    }
};

TEST_F(StaticMeshTest, EmitsOnePerPartAndPassIntoThePassGroups) {
    // A negative z puts the ship in front of the camera, so culling does not remove the parts
    // being counted.
    const Entity ship = spawnAt("data/meshes/ship.mesh", {0, 0, -10});
    ASSERT_TRUE(meshes().has(ship));
    EXPECT_EQ(meshes().getMeshPartsCount(ship), 2u);
    RenderQueue& q = collect();
    ASSERT_EQ(q.lit().size(), 1u) << "hull";
    ASSERT_EQ(q.transparent().size(), 1u) << "the blended cockpit";
    const auto* mesh = static_cast<const MeshResource*>(resources.getResource(Id("data/meshes/ship.mesh")));
    EXPECT_EQ(q.lit()[0].vertexBuffer, mesh->parts[0].vertexBuffer);
    EXPECT_EQ(q.lit()[0].indexBuffer, mesh->parts[0].indexBuffer);
    EXPECT_EQ(q.lit()[0].count, 18u);
    // Column 3 of the matrix is the translation, here the entity's own position.
    EXPECT_EQ(q.lit()[0].worldTransform[3], glm::vec4(0, 0, -10, 1));
    EXPECT_EQ(q.transparent()[0].count, 9u);
}

TEST_F(StaticMeshTest, PartsWithoutALibraryMaterialAreNotDrawnAndPassesRepeat) {
    const Entity ship = spawnAt("data/meshes/ship.mesh", {0, 0, -10});
    // Only "hull" exists in this library, with two passes.
    files->write("data/other.mtl", R"({"materials": [{"id": "hull", "techniques": [{"id": "t", "passes": [
        {"shader": "colored", "is_lit": true}, {"shader": "colored", "blend": "ADD"}]}]}]})");
    ASSERT_TRUE(load({"data/other.mtl"}));
    const Material* twoPasses =
        static_cast<const MaterialLib*>(resources.getResource(Id("data/other.mtl")))->getMaterial(Id("hull"));
    ASSERT_NE(twoPasses, nullptr);
    // Part 0 now has a lit pass and an additive one, so it appears once in each group with the
    // same vertex buffer.
    meshes().setMaterial(ship, 0, *twoPasses);
    // A default material has no technique, shown by index -1 below, so part 1 emits nothing.
    // Without this its blended pass would add a second transparent operation.
    meshes().setMaterial(ship, 1, Material());
    RenderQueue& q = collect();
    ASSERT_EQ(q.lit().size(), 1u);
    ASSERT_EQ(q.transparent().size(), 1u);
    EXPECT_EQ(q.lit()[0].vertexBuffer, q.transparent()[0].vertexBuffer) << "both passes draw part 0";
    // The ship has parts 0 and 1, so index 2 is out of range and gives null. Part 1 still returns
    // a material, only an empty one.
    EXPECT_EQ(meshes().getMaterial(ship, 2), nullptr);
    ASSERT_NE(meshes().getMaterial(ship, 1), nullptr);
    EXPECT_EQ(meshes().getMaterial(ship, 1)->getCurrentTechniqueIndex(), -1);
}

TEST_F(StaticMeshTest, WorldSphereUsesPositionAndScale) {
    const Entity crate = spawnAt("data/meshes/crate.mesh", {4, 5, 6});
    sceneGraph().setScale(crate, glm::vec3(2.0f));
    // The update brings the world transform in line with the new position and scale before the
    // sphere is read.
    world->update();
    const BoundingSphere sphere = meshes().getWorldBoundingSphere(crate);
    EXPECT_EQ(sphere.getPosition(), glm::vec3(4, 5, 6));
    // The unscaled radius is sqrt(0.75), about 0.866, the half diagonal of a unit cube; a scale of
    // 2 gives about 1.732.
    EXPECT_NEAR(sphere.getRadius(), 2.0f * std::sqrt(0.75f), 1e-5f);
}

TEST_F(StaticMeshTest, CullingVisibilityAndTheRenderSwitch) {
    const Entity front = spawnAt("data/meshes/crate.mesh", {0, 0, -5});
    const Entity behind = spawnAt("data/meshes/crate.mesh", {0, 0, 20});
    // Each collect() starts from an empty queue, so these counts stand for one frame and do not
    // add up.
    EXPECT_EQ(collect().lit().size(), 1u) << "the crate behind the camera is culled";
    meshes().disableFrustumCulling(behind, true);
    EXPECT_EQ(collect().lit().size(), 2u);
    // Culling is still disabled for this crate, so the drop back to 1 comes from the visibility
    // flag alone.
    meshes().setVisible(behind, false);
    EXPECT_FALSE(meshes().isVisible(behind));
    EXPECT_EQ(collect().lit().size(), 1u) << "hidden regardless of culling";
    // This switch covers the whole processor: the front crate, visible and in view, disappears
    // too.
    meshes().enableRender(false);
    EXPECT_EQ(collect().lit().size(), 0u);
    meshes().enableRender(true);
    meshes().remove(front);
    EXPECT_FALSE(meshes().has(front));
    // Rendering is on again, but the front crate is gone and the other is still hidden, which
    // leaves nothing.
    EXPECT_EQ(collect().lit().size(), 0u);
}

TEST_F(StaticMeshTest, UnloadedMeshAddsNothingAndTheLoaderReadsPath) {
    const Entity entity = world->spawn();
    // Adding an unloaded mesh does not leave an empty component behind, so has() stays false.
    meshes().add(entity, Id("data/meshes/none.mesh"));
    EXPECT_FALSE(meshes().has(entity));
    ASSERT_TRUE(load({"data/entities/cargo_crate.entity"}));
    const Entity loaded = world->spawnFromFile("data/entities/cargo_crate.entity");
    ASSERT_TRUE(loaded.isValid());
    EXPECT_TRUE(meshes().has(loaded));
    EXPECT_EQ(meshes().getMeshPartsCount(loaded), 1u);
}

class StaticMeshGoldenTest : public test::MetalMeshScene {};

TEST_F(StaticMeshGoldenTest, LitTexturedCrate) {
    ASSERT_TRUE(load({"data/meshes/crate.mesh"}));
    const Entity crate = world->spawn();
    sceneGraph().setPosition(crate, {0, 0, -2.6f});
    sceneGraph().setOrientation2(crate, {25.0f, 35.0f, 0.0f});
    world->staticMesh<StaticMeshComponentProcessor>().add(crate, Id("data/meshes/crate.mesh"));
    world->getRenderingParams().setAmbientLight(0.3f, 0.3f, 0.3f);
    Light sun{Id("sun")};
    // The vector's length is about 1.23, so it is normalized to keep the direction from changing
    // the light's strength.
    sun.direction = glm::normalize(glm::vec3(-0.4f, -0.6f, -1.0f));
    sun.intensity = 1.0f;
    sun.color = {0.8f, 0.8f, 0.7f};
    // Ambient light and sun belong to the world's rendering parameters and must be set before
    // frame() draws.
    world->getRenderingParams().addLight(sun);
    frame();
    expectGolden("lit_textured_crate");
}

} // namespace
} // namespace grelt
