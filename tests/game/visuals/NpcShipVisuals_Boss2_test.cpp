/*
 * Publishes turret and launcher losses, sends death events to the second boss's visuals, and
 * compares the explosions requested from a recording environment and the fires hung in the scene
 * graph. A lost turret is answered inside publish(), while launcher bursts and the later parts of
 * a death need harness.step() to come about. Expected sizes are worked out from the ship's scale
 * s, 30 in the fixture. The last test takes the whole way instead: it spawns a boss from its
 * entity file, kills two turrets through their health and compares a rendered picture.
 */
#include "game/visuals/NpcShipVisuals_Boss2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/TimeManager.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/gameplay/ExplosionBuilder.h"
#include "game/gameplay/VisualComponentProcessor.h"
#include "engine/scene/Camera.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/EntityControllerComponentProcessor.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/ColonialTurret.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/TurretController.h"
#include "tests/game/visuals/ShipVisualsFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

class Boss2VisualsTest : public ::testing::Test {
protected:
    static test::GameplayHarness::Options options() {
        test::GameplayHarness::Options o;
        // With frames of 0.01 s, frame counts read as hundredths of a second: step(150) is 1.5 s.
        o.frameSeconds = 0.01f;
        o.resources = {NpcShipVisuals_Boss2::kTurretFire, NpcShipVisuals_Boss2::kLauncherFire};
        return o;
    }

    Boss2VisualsTest() : harness(options()), environment(harness) {
        harness.processor<VisualComponentProcessor>().setLevelEnvironment(&environment);
        // The visuals take the ship's entity, so the ship has to exist first. It is a bare scene
        // node: position and scale are all that is set on it.
        ship = shipOfScale(30.0f);
        visuals = std::make_unique<NpcShipVisuals_Boss2>(harness.world(), ship);
    }
    ~Boss2VisualsTest() override { harness.processor<VisualComponentProcessor>().setLevelEnvironment(nullptr); }

    Entity shipOfScale(float scale) {
        const Entity made = harness.world().spawn();
        // Off the origin, so a test that mixes up local and world positions fails.
        harness.world().sceneGraph().setPosition(made, {10, 0, 0});
        harness.world().sceneGraph().setScale(made, glm::vec3(scale));
        return made;
    }
    // The offset is in the parent's scaled space: 0.1 under a ship of scale 30 is 3 units in the
    // world.
    Entity childOf(Entity parent, const glm::vec3& local) {
        const Entity child = harness.world().spawn();
        harness.world().sceneGraph().setPosition(child, local);
        harness.world().sceneGraph().attachChild(parent, child);
        return child;
    }
    // The children of `parent` that burn `effect`.
    int fires(Entity parent) {
        // Looks at direct children only and counts those with a playing effect, whichever effect
        // it is. Fires further down, such as one on a launcher when the ship is asked, are not
        // included.
        int count = 0;
        for (const Entity child : harness.world().sceneGraph().getChildren(parent)) {
            count += harness.world().vfx().isPlaying(child) ? 1 : 0;
        }
        return count;
    }

    test::GameplayHarness harness;
    test::RecordingEnvironment environment;
    Entity ship;
    std::unique_ptr<NpcShipVisuals_Boss2> visuals;
};

TEST_F(Boss2VisualsTest, ItsOwnTurretLeavesAHurtingExplosionAndAFireOnTheHull) {
    const Entity turret = childOf(ship, {0.1f, 0.05f, 0.0f});
    harness.step();
    publish(events::Boss_2_TurretDestroyed{turret, ship});
    ASSERT_EQ(environment.explosions.size(), 1u);
    const ExplosionBuilder& blast = environment.explosions[0].request;
    EXPECT_LT(glm::distance(blast.position, harness.world().sceneGraph().getWorldPosition(turret)), 1e-4f);
    EXPECT_FLOAT_EQ(blast.scale, 2.0f) << "s / 15";
    EXPECT_FLOAT_EQ(blast.damageRadius, 30.0f / 9.0f);
    EXPECT_FLOAT_EQ(blast.damage, 80.0f);
    EXPECT_EQ(blast.tags, (std::vector<grelt::Id>{grelt::Id("NPC_TEAM_PLAYER")}));
    EXPECT_EQ(blast.vfxId, grelt::Id(NpcShipVisuals_Boss2::kExplosion));
    // The fire sits where the turret did, on the hull, at 4 / s.
    const std::vector<Entity>& children = harness.world().sceneGraph().getChildren(ship);
    // The turret stays attached after its loss, and the fire is added behind it as the second
    // child.
    ASSERT_EQ(children.size(), 2u);
    const Entity fire = children[1];
    EXPECT_TRUE(harness.world().vfx().isPlaying(fire));
    EXPECT_EQ(harness.world().sceneGraph().getLocalPosition(fire), glm::vec3(0.1f, 0.05f, 0.0f));
    // The ship's scale multiplies this again: 4 / 30 * 30 = 4, so a fire has the same size in the
    // world on a boss of any scale.
    EXPECT_FLOAT_EQ(harness.world().sceneGraph().getLocalScale(fire).x, 4.0f / 30.0f);
}

TEST_F(Boss2VisualsTest, AnotherShipsTurretAndAShipOfNoScaleChangeNothing) {
    const Entity other = shipOfScale(30.0f);
    const Entity otherTurret = childOf(other, {0.1f, 0, 0});
    // The event names the ship as well as the turret. The fixture's boss hears it but ignores a
    // ship that is not its own, so the other hull keeps its turret as its only child.
    publish(events::Boss_2_TurretDestroyed{otherTurret, other});
    EXPECT_TRUE(environment.explosions.empty());
    EXPECT_EQ(harness.world().sceneGraph().getChildren(other).size(), 1u);

    // Launcher losses name no ship: every such boss hears them.
    visuals.reset();
    // At scale zero the fire's 4 / s has no usable value, so neither event may lead to an
    // explosion or a fire. The fixture's own boss had to go first, because it would have answered
    // the launcher event too.
    const Entity flat = shipOfScale(0.0f);
    NpcShipVisuals_Boss2 flatVisuals(harness.world(), flat);
    const Entity flatTurret = childOf(flat, {0.1f, 0, 0});
    publish(events::Boss_3_MissileLauncherGroupDestroyed{{flatTurret}});
    publish(events::Boss_2_TurretDestroyed{flatTurret, flat});
    // Launcher bursts come with a delay, so a check right after publish() would pass without
    // proving anything; one second is well past the first burst's 0.1 s.
    harness.step(100);
    EXPECT_TRUE(environment.explosions.empty());
    EXPECT_EQ(fires(flat), 0);
}

TEST_F(Boss2VisualsTest, LaunchersLostTogetherBurstOneAfterAnother) {
    const std::vector<Entity> launchers = {childOf(ship, {-0.1f, 0, 0}), childOf(ship, {-0.1f, 0, 0.05f}),
                                           childOf(ship, {-0.1f, 0, 0.1f})};
    harness.step();
    const int start = harness.frame();
    publish(events::Boss_3_MissileLauncherGroupDestroyed{launchers});
    EXPECT_TRUE(environment.explosions.empty()) << "nothing at once";
    // At the latest the third burst comes at 0.1 + 0.5 + 0.5 = 1.1 s, within these 1.5 s.
    harness.step(150);
    ASSERT_EQ(environment.explosions.size(), 3u);
    // Frames of 0.01 s: the first 0.1 s later, each next 0.25 to 0.5 s after.
    std::vector<int> frames;
    for (const test::RecordedExplosion& burst : environment.explosions) frames.push_back(burst.frame);
    EXPECT_NEAR(frames[0] - start, 10, 1);
    for (int i = 1; i < 3; ++i) {
        // The extra frame on either side allows for delays that end between two frames.
        EXPECT_GE(frames[i] - frames[i - 1], 25 - 1) << i;
        EXPECT_LT(frames[i] - frames[i - 1], 50 + 1) << i;
    }
    for (std::size_t i = 0; i < launchers.size(); ++i) {
        const ExplosionBuilder& burst = environment.explosions[i].request;
        EXPECT_LT(glm::distance(burst.position, harness.world().sceneGraph().getWorldPosition(launchers[i])), 1e-4f);
        // The size is drawn between s / 23 and s / 21, about 1.30 to 1.43 here.
        EXPECT_GE(burst.scale, 30.0f / 23.0f);
        EXPECT_LE(burst.scale, 30.0f / 21.0f);
        EXPECT_FLOAT_EQ(burst.damageRadius, 3.0f);
        EXPECT_EQ(burst.vfxId, grelt::Id(NpcShipVisuals_Boss2::kFlameExplosion));
        // Unlike a turret's fire, which hangs on the hull, this one is a child of the launcher
        // itself.
        EXPECT_EQ(fires(launchers[i]), 1) << "the launcher keeps burning";
    }
}

TEST_F(Boss2VisualsTest, TheBurstsOutliveTheBoss) {
    const std::vector<Entity> launchers = {childOf(ship, {-0.1f, 0, 0}), childOf(ship, {-0.1f, 0, 0.05f})};
    harness.step();
    publish(events::Boss_3_MissileLauncherGroupDestroyed{launchers});
    // No frame has run since the event, so not one burst has started when the ship and its
    // launchers go. The visuals object is still held by the fixture; only the entities are lost.
    harness.world().destroyWithChildren(ship);
    harness.step(150);
    EXPECT_EQ(environment.explosions.size(), 2u) << "the bursts outlive the boss";
}

TEST_F(Boss2VisualsTest, TheAnimatedDeathEndsAfterItsBurstsAndTheExplosionOutlivesDone) {
    int dyingDone = 0;
    visuals->onEvent(VisualsEvent::START_DYING, [&dyingDone] { ++dyingDone; });
    EXPECT_EQ(dyingDone, 0);
    harness.step(300);
    EXPECT_EQ(dyingDone, 0) << "bursting";
    harness.step(700);
    EXPECT_EQ(dyingDone, 1) << "seven bursts, then at most 3 s of burning";

    // Removes the bursts of the death, so that index 0 below is the first explosion of the EXPLODE
    // event.
    environment.explosions.clear();
    int explodeDone = 0;
    visuals->onEvent(VisualsEvent::EXPLODE, [&explodeDone] { ++explodeDone; });
    EXPECT_EQ(explodeDone, 1) << "done at once";
    ASSERT_EQ(environment.explosions.size(), 1u);
    EXPECT_TRUE(environment.explosions[0].request.withGlow);
    // 30 / 2.5 = 12, a wider reach than a lost turret's 30 / 9.
    EXPECT_FLOAT_EQ(environment.explosions[0].request.damageRadius, 30.0f / 2.5f);
    harness.world().destroyWithChildren(ship);
    // 25 frames are 0.25 s, just past the second explosion at 0.2 s.
    harness.step(25);
    ASSERT_EQ(environment.explosions.size(), 2u) << "the second 0.2 s later, the ship gone by then";
    EXPECT_FALSE(environment.explosions[1].request.withGlow);
    EXPECT_NEAR(environment.explosions[1].frame - environment.explosions[0].frame, 20, 1);
}

// The sample Revada, at its own size, seen from above its middle looking
// forward after losing its two front turrets: a fire burns on each front gun
// platform where they stood. The visuals are made by a factory of this
// test's own.
TEST(RevadaPictureTest, TwoLostTurretsLeaveTwoFiresOnTheHull) {
    test::GameplayHarness::Options o;
    o.viewWidth = 64;
    o.viewHeight = 48;
    o.resources = {"data/entities/boss_revada.entity", "data/meshes/turret_rack.mesh", "data/meshes/turret_gun.mesh",
                   NpcShipVisuals_Boss2::kTurretFire};
    o.presentation.visuals = [](grelt::World& world, grelt::Id id, Entity entity,
                                const Json::Value&) -> std::shared_ptr<Visuals> {
        // Entities with another visuals id get none, so only the boss answers the turret losses.
        return id == grelt::Id("boss_2") ? std::make_shared<NpcShipVisuals_Boss2>(world, entity) : nullptr;
    };
    test::GameplayHarness harness(o);
    test::RecordingEnvironment environment(harness);
    harness.processor<VisualComponentProcessor>().setLevelEnvironment(&environment);
    harness.addAiProcessor();
    // The boss at its own size, twenty times its model's.
    const Entity boss = harness.spawnFile("data/entities/boss_revada.entity", {0, -30, -140});
    // The camera hangs 23 units above the boss and 4 units towards +z, pitched 40 degrees down.
    auto camera = std::make_shared<grelt::Camera>(glm::vec3(0, -7, -136), 60.0f, 0.5f, 400.0f);
    camera->setOrientation(glm::vec3(-40, 0, 0));
    harness.world().setCamera(camera);
    harness.step();
    const auto& controllers = harness.processor<EntityControllerComponentProcessor>();
    int killed = 0;
    for (const Entity child : harness.world().sceneGraph().getChildren(boss)) {
        const TurretController* controller = controllers.getTurretController(child, "TurretController");
        // Children without a turret are passed over, and the first two that have one are killed.
        // The picture relies on these being the front pair, so the order of children in the entity
        // file matters.
        if (controller != nullptr && controller->getTurret() != nullptr && killed < 2) {
            // The damage goes to the turret's health proxy, not to the child that holds the
            // controller. The empty entity stands for no source.
            harness.processor<HealthComponentProcessor>().applyDamage(controller->getTurret()->getHealthProxy(), Entity(),
                                                                      1000.0f);
            ++killed;
        }
    }
    harness.step(20);
    ASSERT_EQ(environment.explosions.size(), 2u);
    harness.processor<VisualComponentProcessor>().setLevelEnvironment(nullptr);
    // Two explosions alone do not prove that the fires burn in the right places; the stored
    // picture checks this.
    grelt::test::expectMatchesGoldenPng(harness.screenshot(), 64, 48, "tests/game/visuals/goldens/revada_two_turrets_lost.png");
}

} // namespace
} // namespace zorva
