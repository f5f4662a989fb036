/*
 * Fires guns whose projectiles are drawn by particle effects and checks how a look from the script
 * becomes effects in the scene. A look holds scaled copies of the effects it lists, and each
 * projectile gets child entities with copies of its own. The look's scale also sets how far a new
 * projectile is moved forward from the muzzle. A look with no effects must still give a projectile
 * that flies and hits.
 */
#include "game/visuals/ProjectilesRender_ParticleSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "SPK/Group.h"
#include "SPK/QuadRenderBehavior.h"
#include "SPK/Renderer.h"
#include "SPK/System.h"
#include "engine/controller/EngineController.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/gameplay/WeaponComponentProcessor.h"
#include "tests/game/gameplay/CombatFixture.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace particle_render_test {

using grelt::Entity;

constexpr const char* kSparks = "data/vfx/sparks.vfx";

// Keeps the existing function in a global before replacing it, so names other than these two still
// reach it. The guns need g_weaponData and TestGun to exist already.
constexpr const char* kParticleLooksScript = R"(
::g_particlesBootRenderData <- GetProjectileRenderData;
function GetProjectileRenderData(name) {
    if (name == "sparkle") {
        return { kind = "particle_system_render", vfx_ids = ["data/vfx/sparks.vfx", "data/vfx/fountain.vfx"],
                 scale = 2.0 };
    }
    if (name == "bare") {
        return { kind = "particle_system_render", vfx_ids = [], scale = 0.5 };
    }
    return ::g_particlesBootRenderData(name);
}
g_weaponData.sparkle_gun <- TestGun({ render_projectile = "sparkle" });
g_weaponData.bare_gun <- TestGun({ render_projectile = "bare" });
)";

// Returns 0 after recording a failure when the renderer is no quad. It uses EXPECT because ASSERT
// macros cannot be used in a function that returns a value.
float quadScaleX(const SPK::Ref<SPK::System>& system) {
    const auto* quad = dynamic_cast<const SPK::QuadRenderBehavior*>(system->getGroup(0)->getRenderer().get());
    EXPECT_NE(quad, nullptr);
    return quad != nullptr ? quad->getScaleX() : 0.0f;
}

class ParticleRenderTest : public ::testing::Test {
protected:
    // Renderer 1 of the pool must be the particle one: the cast to a reference throws
    // std::bad_cast otherwise.
    ParticleRenderTest()
        : harness(makeOptions()), weapons(harness.processor<WeaponComponentProcessor>()),
          particles(dynamic_cast<ProjectilesRender_ParticleSystem&>(*weapons.getProjectilePool().getRenderer(1))) {}

    static test::GameplayHarness::Options makeOptions() {
        test::GameplayHarness::Options options = combat_fixture::options();
        options.resources.push_back(kSparks);
        options.resources.push_back("data/vfx/fountain.vfx");
        // The looks come second because they build on what the weapons script sets up.
        options.script = std::string(combat_fixture::kWeaponsScript) + kParticleLooksScript;
        return options;
    }

    // Must stay declared before the two references, which are initialised from it in declaration
    // order.
    test::GameplayHarness harness;
    WeaponComponentProcessor& weapons;
    ProjectilesRender_ParticleSystem& particles;
};

TEST_F(ParticleRenderTest, ALookScalesItsEffectsOnceAndMovesEachProjectileForwardByItsScale) {
    const auto* loaded = static_cast<const SPK::Ref<SPK::System>*>(
        grelt::svc().resourceManager().getResource(grelt::Id(kSparks)));
    ASSERT_NE(loaded, nullptr);
    // Read before any shot, as the base for every scale compared below.
    const float authored = quadScaleX(*loaded);

    std::vector<Entity> projectiles;
    for (int i = 0; i < 3; ++i) {
        const Entity gunner = harness.spawn(combat_fixture::gunner("sparkle_gun"), {3.0f * static_cast<float>(i), 0, 0});
        ASSERT_TRUE(weapons.fireSlot(gunner, {0, 0, -1}, 0));
        projectiles.push_back(weapons.getProjectilePool().entities().back());
        // The scale of 2 moves the projectile 2 units along -Z from its gunner, which stands at x
        // = 0, 3 or 6.
        EXPECT_LT(glm::distance(harness.position(projectiles.back()), glm::vec3(3.0f * static_cast<float>(i), 0, -2)),
                  1e-5f);
    }

    const ProjectilesRender_ParticleSystem::Look* look = particles.findLook(grelt::Id("sparkle"));
    ASSERT_NE(look, nullptr);
    ASSERT_EQ(look->systems.size(), 2u);
    // Twice the authored size after three shots: scaling the look again on each shot would give
    // eight times.
    EXPECT_FLOAT_EQ(quadScaleX(look->systems[0]), authored * 2.0f);
    EXPECT_FLOAT_EQ(quadScaleX(*loaded), authored) << "the loaded effect stays as authored";

    auto& sceneGraph = harness.world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    auto& vfx = harness.world().vfx<grelt::ParticleSystemComponentProcessor>();
    for (Entity projectile : projectiles) {
        const std::vector<Entity>& effects = sceneGraph.getChildren(projectile);
        ASSERT_EQ(effects.size(), 2u);
        // The copy carries the look's scale over and is not scaled a second time, which would give
        // four times the authored size.
        EXPECT_FLOAT_EQ(quadScaleX(vfx.getSystem(effects[0])), authored * 2.0f);
        EXPECT_NE(vfx.getSystem(effects[0]), look->systems[0]) << "each projectile has its own copy";
    }
    harness.step(1);
    // Three projectiles with two effects each.
    EXPECT_EQ(harness.particleEffects().size(), 6u);
}

TEST_F(ParticleRenderTest, ALookWithoutEffectsStillFliesAndHits) {
    // Recording starts before the shot so that the collision cannot be missed.
    const auto& hits = harness.record<events::BulletCollision>();
    const Entity gunner = harness.spawn(combat_fixture::gunner("bare_gun"));
    const Entity target = harness.spawn(combat_fixture::targetShip(100), {0, 0, -30});
    ASSERT_TRUE(weapons.fireSlot(gunner, {0, 0, -1}, 0));
    const Entity projectile = weapons.getProjectilePool().entities()[0];
    EXPECT_TRUE(harness.world().sceneGraph<grelt::SceneGraphComponentProcessor>().getChildren(projectile).empty());
    // The forward move comes from the scale of 0.5 alone and does not depend on having effects.
    EXPECT_LT(glm::distance(harness.position(projectile), glm::vec3(0, 0, -0.5f)), 1e-5f);
    // Stops at the first hit; the limit of 30 steps makes a miss fail on the count below instead
    // of looping forever.
    for (int i = 0; i < 30 && hits.empty(); ++i) {
        harness.step(1);
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, target);
    EXPECT_TRUE(harness.particleEffects().empty());
}

} // namespace particle_render_test
} // namespace zorva
