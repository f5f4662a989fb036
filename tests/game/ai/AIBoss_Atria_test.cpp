/*
 * Checks the Atria boss by running its behaviour on a state set by hand: which attack passes are
 * armed, what health and facing a missile volley needs, and how often the boss teleports and what
 * that leaves behind. The rig drives the behaviour and the harness steps the world. The portal
 * flash comes from a game service, which the tests replace with a recording one before the rig is
 * built. The glow is found among the harness's particle effects.
 */
#include "game/ai/AIBoss_Atria.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/ai/BossTeleport.h"
#include "game/app/GameServices.h"
#include "game/gameplay/MissileLauncherComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
using AtriaRig = ai_fixture::HandDrivenBoss<AIBoss_Atria>;

constexpr const char* kPortalEffect = "data/vfx/portals/npc_ship_simple_spawn_portal.vfx";

test::GameplayHarness::Options atriaOptions() {
    test::GameplayHarness::Options o = ai_fixture::options();
    // Both effects have to be in the options before a harness is built from them, as the tests
    // create or look for them in its world.
    o.resources.push_back(BossTeleport::kGlowEffect);
    o.resources.push_back(kPortalEffect);
    return o;
}

// Passes that end at once (the target is nearer than the too-near
// distance); break-aways of 12 s at rest.
constexpr const char* kAtria = R"({"shoot_time": [0, 0], "breakaway": [50, 50], "shoot_too_near": 1000,
                                   "max_missile_shots": 50})";

// The level's portal flash, recorded.
struct PortalFlashes {
    // Starts from a copy of the current services, so that the other entries stay as they are and
    // just the portal is replaced.
    PortalFlashes() : table(services()) {
        // Makes a real entity with a real effect, so that a test can also check that it
        // disappears. The closure keeps a pointer to this object, which must therefore stay where
        // it is while the service is in use.
        table.npcPortalVfx = [this](grelt::World& world, const glm::vec3& position, float scale) {
            const Entity flash = world.spawn();
            world.vfx().addWithResource(flash, grelt::Id(kPortalEffect));
            world.sceneGraph().setPosition(flash, position);
            world.sceneGraph().setScale(flash, scale);
            made.push_back({flash, position, scale});
            return flash;
        };
        scope = std::make_unique<ScopedGameServices>(table);
    }
    struct Flash {
        Entity entity;
        glm::vec3 position;
        float scale;
    };
    GameServices table;
    // Declared after the table, so it is destroyed first and the table outlives the scope that
    // refers to it.
    std::unique_ptr<ScopedGameServices> scope;
    std::vector<Flash> made;
};

TEST(AtriaTest, TheVolleyScheduleArmsAlternatePassesThenSkipsTheEighthAndNinth) {
    // The index is the number of passes already made. Passes 1, 3, 5 and 7 are armed. Plain
    // alternation would arm the 9th as well, but it is skipped like the 8th, and 10, 11 and 12 are
    // then armed in a row.
    const bool expected[] = {true, false, true, false, true, false, true, false, false, true, true, true};
    for (int passesBefore = 0; passesBefore < 12; ++passesBefore) {
        EXPECT_EQ(AIBoss_Atria::armsVolley(passesBefore), expected[passesBefore]) << "pass " << passesBefore + 1;
    }
}

TEST(AtriaTest, AVolleyNeedsHalfHealthAndFacingStrictlyBetweenSevenTenthsAndOne) {
    struct Case {
        const char* name;
        float health;
        float facing;
        int volleys;
    };
    // A health of exactly 0.5 is enough, while both ends of the facing range are excluded: 0.7 and
    // 1.0 each give no volley.
    const Case cases[] = {
        {"full health", 1.0f, 0.8f, 0},
        {"half health", 0.5f, 0.8f, 1},
        {"facing 0.7", 0.5f, 0.7f, 0},
        {"facing exactly 1", 0.5f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        test::GameplayHarness harness(atriaOptions());
        AtriaRig rig(harness, kAtria);
        rig.state.health = c.health;
        rig.state.facingTarget = c.facing;
        rig.update();
        const auto& launchers = harness.processor<MissileLauncherComponentProcessor>();
        // The 50 is max_missile_shots from the behaviour's settings, so the difference is the
        // number of missiles used, one for a volley.
        EXPECT_EQ(50 - launchers.getMissilesLeft(rig.self), c.volleys) << c.name;
        // The pass itself starts in all four cases, armed with a volley or not. A result of -1
        // would mean that the value was never stored.
        EXPECT_EQ(rig.state.getFloat("AttackCurrentTarget_distWhenStartShoot", -1.0f), 5000.0f) << c.name;
    }
}

TEST(AtriaTest, TeleportsAtMostTwiceLeavingAGlowAndAPortalThatGoAfterTheirLifetimes) {
    test::GameplayHarness harness(atriaOptions());
    PortalFlashes portals;
    AtriaRig rig(harness, kAtria);
    const glm::vec3 start{40, 0, 0};
    harness.world().sceneGraph().setPosition(rig.self, start);
    // The position is set in the scene graph and in the state as well, because the state is filled
    // in by hand here.
    rig.state.position = start;
    // Twenty break-aways of 12 s; about half are armed.
    rig.update(20 * 12 * 30);
    // Some ten armed passes offer the chance, so 2 is the limit at work and not a lack of
    // opportunity.
    EXPECT_EQ(rig.behaviour.getTeleportCount(), 2);
    ASSERT_EQ(portals.made.size(), 2u);
    for (const PortalFlashes::Flash& flash : portals.made) {
        // Both flashes are expected at the start, which was written into the state, and not at the
        // place the first teleport chose.
        EXPECT_EQ(flash.position, start);
        EXPECT_EQ(flash.scale, BossTeleport::kPortalScale);
    }
    // The boss is somewhere on the sphere of 150 around the origin.
    harness.step();
    EXPECT_NEAR(glm::length(harness.position(rig.self)), AIBoss_Atria::kTeleportRadius, 0.5f);

    const auto& effects = harness.particleEffects();
    std::vector<Entity> glows;
    for (const auto& effect : effects) {
        if (effect.effect == BossTeleport::kGlowEffect) {
            glows.push_back(effect.entity);
            EXPECT_EQ(harness.world().sceneGraph().getLocalScale(effect.entity).x, BossTeleport::kGlowScale);
        }
    }
    EXPECT_EQ(glows.size(), 2u);
    // The glow and the portal may last for different times, so the wait is for the longer one. At
    // 30 steps a second 1.25 s makes 37.5, cut to 37; the 2 extra steps make up for the cut and
    // leave time for the removal.
    const float longest = std::max(harness.world().vfx().getSystemLifeTime(glows.front()),
                                   harness.world().vfx().getSystemLifeTime(portals.made.front().entity));
    harness.step(static_cast<int>(longest * 30.0f) + 2);
    for (const Entity glow : glows) EXPECT_FALSE(harness.world().alive(glow));
    for (const auto& flash : portals.made) EXPECT_FALSE(harness.world().alive(flash.entity));
}

TEST(AtriaTest, WithoutABodyTheBossStaysButTheFlashesAppearWithoutALauncherOneReport) {
    test::GameplayHarness harness(atriaOptions());
    PortalFlashes portals;
    AtriaRig rig(harness, kAtria, /*withLauncher=*/false, /*withBody=*/false);
    // The lack of a launcher is reported once, while the boss is being set up and before any
    // update.
    EXPECT_EQ(harness.loaderReports().size(), 1u);
    // Health and facing both allow a volley, so the armed passes of this long run come to the
    // point where a launcher would be used.
    rig.state.health = 0.2f;
    rig.state.facingTarget = 0.8f;
    rig.update(20 * 12 * 30);
    // Teleports are counted and flashes made as usual, although without a body the boss itself
    // does not leave the origin.
    EXPECT_EQ(rig.behaviour.getTeleportCount(), 2);
    EXPECT_EQ(portals.made.size(), 2u);
    EXPECT_EQ(harness.position(rig.self), glm::vec3(0.0f));
}

} // namespace
} // namespace zorva
