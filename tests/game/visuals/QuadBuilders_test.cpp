/*
 * Builds quads and crossed-quad rays in a harness world that has the quad mesh and one material
 * library loaded, then reads the result back. The fixture reaches the scene graph for transforms
 * and children, and the mesh processor for materials, while the builders get the same world. The
 * cases cover the normal ray, part counts that give no quads, and materials that cannot be found.
 */
#include "game/visuals/QuadBuilders.h"

#include <gtest/gtest.h>

#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/Material.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/World.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

constexpr const char* kLib = "data/materials/weapon_beams.mtl";
constexpr const char* kMaterial = "laser_red_ray";

class QuadBuildersTest : public ::testing::Test {
protected:
    static test::GameplayHarness::Options makeOptions() {
        test::GameplayHarness::Options options;
        // The last test names a second library that is deliberately absent from this list.
        options.resources = {kQuadMesh, kLib};
        return options;
    }

    QuadBuildersTest() : harness(makeOptions()) {}

    grelt::SceneGraphComponentProcessor& graph() const { return harness.world().sceneGraph(); }
    grelt::StaticMeshComponentProcessor& meshes() const { return harness.world().staticMesh(); }

    test::GameplayHarness harness;
};

TEST_F(QuadBuildersTest, ARayOfTwoPartsIsSixCrossedQuadsCentredOnItsRoot) {
    const glm::vec4 colour(0.2f, 0.9f, 0.4f, 0.5f);
    const Entity root = createQuadRay(harness.world(), grelt::Id(kLib), grelt::Id(kMaterial), colour, 2, 10.0f);
    const std::vector<Entity> quads = graph().getChildren(root);
    ASSERT_EQ(quads.size(), 6u);
    for (std::size_t i = 0; i < quads.size(); ++i) {
        // A length of 10 in 2 parts gives segments 5 long, centred at 5 - 2.5 = 2.5 and at -2.5.
        // Children 0 to 2 belong to the +z segment, 3 to 5 to the other.
        const float z = i < 3 ? 2.5f : -2.5f;
        EXPECT_EQ(graph().getLocalPosition(quads[i]), glm::vec3(0.0f, 0.0f, z)) << i;
        EXPECT_EQ(graph().getLocalScale(quads[i]), glm::vec3(5.0f, 1.0f, 1.0f)) << i;
        ASSERT_TRUE(meshes().has(quads[i]));
        grelt::Material* material = meshes().getMaterial(quads[i], 0);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getName(), kMaterial);
        EXPECT_EQ(firstPassOf(harness.world(), quads[i])->getParamVec4(grelt::Id("material_diffuse")), colour);
    }
    // The three quads of a segment share its axis, each rolled differently.
    EXPECT_NE(graph().getLocalOrientation(quads[0]), graph().getLocalOrientation(quads[1]));
    EXPECT_NE(graph().getLocalOrientation(quads[1]), graph().getLocalOrientation(quads[2]));
    // The roll depends on the place within the segment, so quad 3, first of the second segment,
    // repeats quad 0.
    EXPECT_EQ(graph().getLocalOrientation(quads[0]), graph().getLocalOrientation(quads[3]));
}

TEST_F(QuadBuildersTest, ARayWithoutPartsIsABareRoot) {
    // A negative count has to behave like zero: the root exists but has neither children nor a
    // mesh.
    for (const int parts : {0, -3}) {
        const Entity root = createQuadRay(harness.world(), grelt::Id(kLib), grelt::Id(kMaterial), glm::vec4(1.0f),
                                          parts, 10.0f);
        EXPECT_TRUE(harness.world().alive(root));
        EXPECT_TRUE(graph().getChildren(root).empty()) << parts;
        EXPECT_FALSE(meshes().has(root));
    }
}

TEST_F(QuadBuildersTest, AQuadKeepsTheMeshsMaterialWhenTheLibraryCannotGiveOne) {
    struct Case {
        const char* library;
        const char* material;
        bool libraryMaterial;
    };
    const Case cases[] = {
        {kLib, kMaterial, true},
        {kLib, "no_such_material", false},
        {"data/materials/not_loaded.mtl", kMaterial, false},
    };
    for (const Case& c : cases) {
        const Entity quad = harness.world().spawn();
        setupQuadWithMaterial(harness.world(), quad, grelt::Id(c.library), grelt::Id(c.material));
        ASSERT_TRUE(meshes().has(quad)) << c.library << " " << c.material;
        ASSERT_EQ(meshes().getMeshPartsCount(quad), 1u);
        // Comparing the two booleans serves both outcomes: in the failing cases the name must
        // differ from kMaterial, yet a material must still be there.
        EXPECT_EQ(meshes().getMaterial(quad, 0)->getName() == kMaterial, c.libraryMaterial)
            << c.library << " " << c.material;
    }
}

} // namespace
} // namespace zorva
