#include "game/visuals/ProjectilesRender_Quads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/controller/EngineController.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"
#include "engine/scene/Camera.h"
#include "engine/world/World.h"
#include "game/app/Geometry.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/gameplay/CombatFixture.h"
#include "tests/support/GameplayHarness.h"
#include "tests/support/GoldenImage.h"

namespace zorva {
namespace quads_render_test {

using grelt::Entity;

// Two quad looks: "quad_a" 0.5 wide and 4 long with its front square of half
// side 0.3 two units ahead, "quad_b" another; guns that shoot them one or
// three at a time, flying 100 units a second for 2 s.
constexpr const char* kQuadLooksScript = R"(
::g_quadsBootRenderData <- GetProjectileRenderData;
function GetProjectileRenderData(name) {
    if (name == "quad_a") {
        return { kind = "projectile_render", body_texture = "data/textures/spark.texture",
                 front_texture = "data/textures/sprite.texture", scale = grelt.vec3(0.5, 0.5, 4.0),
                 front_dist = -0.5, front_size = 0.3 };
    }
    if (name == "quad_b") {
        return { kind = "projectile_render", body_texture = "data/textures/sprite.texture",
                 front_texture = "data/textures/spark.texture", scale = grelt.vec3(1.0, 1.0, 2.0),
                 front_dist = 0.0, front_size = 0.5 };
    }
    if (name == "quad_unscaled") {
        return { kind = "projectile_render", scale = [1.0, 1.0, 2.0] };
    }
    return ::g_quadsBootRenderData(name);
}
g_weaponData.quad_a_gun <- TestGun({ render_projectile = "quad_a" });
g_weaponData.quad_a_triple <- TestGun({ render_projectile = "quad_a", shot_projectiles = 3 });
g_weaponData.quad_b_gun <- TestGun({ render_projectile = "quad_b" });
g_weaponData.quad_unscaled_gun <- TestGun({ render_projectile = "quad_unscaled" });
)";

const float* quadsAttribute(const grelt::VertexData& vertices, std::size_t index, grelt::VertexAttribute attribute) {
    return reinterpret_cast<const float*>(vertices.getVertex(index) + vertices.format().offsetOf(attribute));
}

class QuadsRenderTest : public ::testing::Test {
protected:
    explicit QuadsRenderTest(int viewWidth = 32, int viewHeight = 24)
        : harness(makeOptions(viewWidth, viewHeight)), weapons(harness.processor<WeaponComponentProcessor>()),
          quads(dynamic_cast<ProjectilesRender_Quads&>(*weapons.getProjectilePool().getRenderer(0))) {}

    static test::GameplayHarness::Options makeOptions(int viewWidth, int viewHeight) {
        test::GameplayHarness::Options options = combat_fixture::options();
        options.viewWidth = viewWidth;
        options.viewHeight = viewHeight;
        options.resources.push_back("data/textures/spark.texture");
        options.resources.push_back("data/textures/sprite.texture");
        options.script = std::string(combat_fixture::kWeaponsScript) + kQuadLooksScript;
        return options;
    }

    // One gunner per shot, side by side, all firing along -Z; then the
    // frame that draws them.
    void shoot(const char* gun, int gunners) {
        for (int i = 0; i < gunners; ++i) {
            const Entity gunner = harness.spawn(combat_fixture::gunner(gun), {4.0f * static_cast<float>(next++), 0, 0});
            ASSERT_TRUE(weapons.fireSlot(gunner, {0, 0, -1}, 0));
        }
    }

    test::GameplayHarness harness;
    WeaponComponentProcessor& weapons;
    ProjectilesRender_Quads& quads;
    int next = 0;
};

TEST_F(QuadsRenderTest, AFrameWithoutProjectilesAddsNoOperationAndUploadsNothing) {
    harness.step(2);
    EXPECT_TRUE(quads.getOperations().empty());
    EXPECT_EQ(quads.getUploadCount(), 0u);
    EXPECT_EQ(quads.getVertexBuffer(), grelt::kInvalidHandle);

    // Once the last projectile has gone, frames are empty again.
    shoot("quad_a_gun", 1);
    harness.step(1);
    const std::uint64_t uploads = quads.getUploadCount();
    EXPECT_EQ(uploads, 1u);
    harness.step(70);
    ASSERT_EQ(weapons.getProjectilePool().size(), 0u);
    const std::uint64_t afterLast = quads.getUploadCount();
    harness.step(3);
    EXPECT_TRUE(quads.getOperations().empty());
    EXPECT_EQ(quads.getUploadCount(), afterLast);
    EXPECT_TRUE(quads.findLook(grelt::Id("quad_a"))->projectiles.empty());
}

TEST_F(QuadsRenderTest, ThreeProjectilesOfOneLookAreOneBodyAndOneFrontOperation) {
    shoot("quad_a_triple", 1);
    harness.step(1);

    const std::vector<grelt::RenderOperation>& ops = quads.getOperations();
    ASSERT_EQ(ops.size(), 2u);
    const ProjectilesRender_Quads::Look* look = quads.findLook(grelt::Id("quad_a"));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(ops[0].pass, &look->bodyPass);
    EXPECT_EQ(ops[0].startVertex, 0u);
    EXPECT_EQ(ops[0].count, 36u);
    EXPECT_EQ(ops[1].pass, &look->frontPass);
    EXPECT_EQ(ops[1].startVertex, 36u);
    EXPECT_EQ(ops[1].count, 18u);
    for (const grelt::RenderOperation& op : ops) {
        EXPECT_EQ(op.type, grelt::PrimitiveType::TRIANGLES);
        EXPECT_EQ(op.vertexBuffer, quads.getVertexBuffer());
        EXPECT_EQ(op.worldTransform, glm::mat4(1.0f));
    }
    // Each pass draws its own texture of the look.
    const auto handleOf = [](const char* path) {
        return static_cast<const grelt::Texture*>(grelt::svc().resourceManager().getResource(grelt::Id(path)))->handle;
    };
    grelt::RenderPass body = look->bodyPass;
    grelt::RenderPass front = look->frontPass;
    EXPECT_EQ(body.getOrCreateParam(grelt::Id("diffuseMap")).value.words[0], handleOf("data/textures/spark.texture"));
    EXPECT_EQ(front.getOrCreateParam(grelt::Id("diffuseMap")).value.words[0], handleOf("data/textures/sprite.texture"));
    EXPECT_EQ(quads.getVertices().getVerticesCount(), 54u);
    EXPECT_EQ(quads.getVertexBufferCapacity(), 54u);
    EXPECT_NE(quads.getVertexBuffer(), grelt::kInvalidHandle);
    EXPECT_EQ(quads.getUploadCount(), 1u);
}

TEST_F(QuadsRenderTest, TwoLooksUseConsecutiveRangesOfTheSameBuffer) {
    shoot("quad_a_gun", 2);
    shoot("quad_b_gun", 1);
    harness.step(1);

    const std::vector<grelt::RenderOperation>& ops = quads.getOperations();
    ASSERT_EQ(ops.size(), 4u);
    std::uint32_t expectedStart = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i].startVertex, expectedStart) << i;
        EXPECT_EQ(ops[i].vertexBuffer, ops[0].vertexBuffer);
        expectedStart += ops[i].count;
    }
    EXPECT_EQ(expectedStart, 3u * 18u);
    // Each look's body and front cover the same projectiles.
    for (std::size_t i = 0; i < ops.size(); i += 2) {
        EXPECT_EQ(ops[i].count, 2u * ops[i + 1].count);
    }
    EXPECT_EQ(ops[0].count + ops[2].count, 36u);
}

TEST_F(QuadsRenderTest, TheBufferGrowsToTheLargestFrameAndNeverShrinks) {
    shoot("quad_a_triple", 1);
    harness.step(1);
    EXPECT_EQ(quads.getVertexBufferCapacity(), 54u);
    harness.step(70);
    shoot("quad_a_gun", 1);
    harness.step(1);
    EXPECT_EQ(quads.getVertexBufferCapacity(), 54u);
    EXPECT_EQ(quads.getOperations()[0].count, 12u);
    shoot("quad_a_triple", 2);
    harness.step(1);
    EXPECT_EQ(quads.getVertexBufferCapacity(), 7u * 18u);
    EXPECT_EQ(quads.getVertices().getVerticesCount(), 7u * 18u);
}

// A projectile flying along -Z: its look is 0.5 across and 4 long, so the
// body's crossing squares reach 0.25 from the flight line over 2 either side
// of the projectile, and the front square (half side 0.3 x 0.5) sits
// 0.5 x 4 ahead of it.
TEST_F(QuadsRenderTest, VerticesAreTheLooksGeometryInWorldSpace) {
    shoot("quad_a_gun", 1);
    const Entity projectile = weapons.getProjectilePool().entities()[0];
    // Moved forward by half its length: its tail starts at the muzzle.
    EXPECT_LT(glm::distance(harness.position(projectile), glm::vec3(0, 0, -2)), 1e-5f);
    harness.step(1);
    const glm::vec3 centre = harness.position(projectile);

    const grelt::VertexData& vertices = quads.getVertices();
    ASSERT_EQ(vertices.getVerticesCount(), 18u);
    std::vector<float> bodyEnds;
    for (std::size_t i = 0; i < 18; ++i) {
        const float* p = quadsAttribute(vertices, i, grelt::VertexAttribute::POSITION);
        const float* colour = quadsAttribute(vertices, i, grelt::VertexAttribute::COLOR);
        const glm::vec3 offset = glm::vec3(p[0], p[1], p[2]) - centre;
        const float radius = std::hypot(offset.x, offset.y);
        EXPECT_EQ(glm::vec4(colour[0], colour[1], colour[2], colour[3]), glm::vec4(1.0f));
        if (i < 12) {
            EXPECT_NEAR(std::abs(offset.z), 2.0f, 1e-4f) << i;
            EXPECT_NEAR(radius, 0.25f, 1e-4f) << i;
        } else {
            EXPECT_NEAR(offset.z, -2.0f, 1e-4f) << i;
            EXPECT_NEAR(radius, 0.3f * 0.5f * std::sqrt(2.0f), 1e-4f) << i;
        }
    }
    // The first triangle of the body and of the front, by their texture
    // coordinates.
    const auto uv = [&vertices](std::size_t i) {
        const float* t = quadsAttribute(vertices, i, grelt::VertexAttribute::TEXCOORD);
        return glm::vec2(t[0], t[1]);
    };
    EXPECT_EQ(uv(0), glm::vec2(0, 0));
    EXPECT_EQ(uv(1), glm::vec2(1, 0));
    EXPECT_EQ(uv(2), glm::vec2(0, 1));
    EXPECT_EQ(uv(12), glm::vec2(0, 1));
    EXPECT_EQ(uv(13), glm::vec2(1, 1));
    EXPECT_EQ(uv(17), glm::vec2(1, 0));
}

// Bodies fill the first range and fronts the second, both in the same
// projectile order: the i-th front sits on the i-th body.
TEST_F(QuadsRenderTest, EachFrontFollowsItsBodysProjectile) {
    // Gunners 4 apart along X, so every projectile has its own X.
    shoot("quad_a_gun", 3);
    harness.step(1);
    const grelt::VertexData& vertices = quads.getVertices();
    ASSERT_EQ(vertices.getVerticesCount(), 54u);
    const auto meanX = [&vertices](std::size_t first, std::size_t count) {
        float sum = 0.0f;
        for (std::size_t i = first; i < first + count; ++i) {
            sum += quadsAttribute(vertices, i, grelt::VertexAttribute::POSITION)[0];
        }
        return sum / static_cast<float>(count);
    };
    std::vector<float> bodies;
    for (std::size_t i = 0; i < 3; ++i) {
        const float body = meanX(12 * i, 12);
        EXPECT_NEAR(meanX(36 + 6 * i, 6), body, 1e-4f) << i;
        bodies.push_back(body);
    }
    std::sort(bodies.begin(), bodies.end());
    EXPECT_NEAR(bodies[1] - bodies[0], 4.0f, 1e-3f);
    EXPECT_NEAR(bodies[2] - bodies[1], 4.0f, 1e-3f);
}

TEST_F(QuadsRenderTest, AScaleThatIsNoVectorReadsAsZero) {
    shoot("quad_unscaled_gun", 1);
    const Entity projectile = weapons.getProjectilePool().entities()[0];
    EXPECT_EQ(harness.position(projectile), glm::vec3(0.0f)) << "no forward move";
    EXPECT_EQ(quads.findLook(grelt::Id("quad_unscaled"))->scale, glm::vec3(0.0f));
    harness.step(1);
    EXPECT_EQ(quads.getOperations().size(), 2u);
}

TEST_F(QuadsRenderTest, EachProjectileHasItsOwnQuadEntityGoneWithIt) {
    shoot("quad_a_gun", 2);
    const ProjectilesRender_Quads::Look* look = quads.findLook(grelt::Id("quad_a"));
    ASSERT_EQ(look->projectiles.size(), 2u);
    std::vector<Entity> quadEntities;
    for (const auto& [projectile, quad] : look->projectiles) {
        EXPECT_TRUE(harness.world().alive(quad));
        quadEntities.push_back(quad);
    }
    EXPECT_NE(quadEntities[0], quadEntities[1]);
    harness.step(70);
    EXPECT_TRUE(look->projectiles.empty());
    for (Entity quad : quadEntities) {
        EXPECT_FALSE(harness.world().alive(quad));
    }
}

class QuadsPictureTest : public QuadsRenderTest {
protected:
    QuadsPictureTest() : QuadsRenderTest(64, 48) {}
};

// Two bolts of each look seen from above as they fly away from the guns:
// bodies and front squares of both looks drawn from the one buffer.
TEST_F(QuadsPictureTest, BoltsOfTwoLooksAreDrawnFromTheSharedBuffer) {
    // Straight above the four bolts, their flight running up the picture.
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(6, 14, -9), 60.0f, 1.0f, 100.0f);
    camera->setOrientation(utils::createLookAt(glm::vec3(6, 14, -9), glm::vec3(6, 0, -9), glm::vec3(0, 0, -1)));
    harness.world().setCamera(camera);
    shoot("quad_a_gun", 2);
    shoot("quad_b_gun", 2);
    harness.step(3);
    ASSERT_EQ(quads.getOperations().size(), 4u);
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), 64, 48, "tests/game/visuals/goldens/quad_bolts.png");
}

} // namespace quads_render_test
} // namespace zorva
