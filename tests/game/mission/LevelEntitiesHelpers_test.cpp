/*
 * Checks the helpers that create enemy ships, hide or switch them off, bring them in through a
 * portal and give them loot, all against a running level. The fixture puts one ship with a child
 * mesh into the level's world; a test calls a helper and reads the effect back through that
 * world's component processors. Portal arrivals play out over several frames, so those tests step
 * the game themselves and count logged sound events to learn when a flash came. They seed the
 * random generator or bound their waiting loops, so that an arrival that never happens ends in a
 * failed check.
 */
#include "game/mission/LevelEntitiesHelpers.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GameWorlds.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

constexpr const char* kChildMesh = "data/meshes/fighter.mesh";

class LevelEntitiesHelpersTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on
        // without a level or a live ship.
        ASSERT_NE(play("ss_flamy_battle_1"), nullptr);
        ship = LevelEntitiesHelpers::newEnemyNpcShip(world(), "data/entities/enemy_fighter.entity",
                                                     glm::vec3(0.0f, 0.0f, -80.0f), glm::vec3(0.0f, 180.0f, 0.0f));
        ASSERT_TRUE(world().alive(ship));
        // The child is a bare entity with just a mesh and a parent, so its visibility shows
        // whether a helper walks down the scene graph.
        child = world().spawn();
        meshes().add(child, grelt::Id(kChildMesh));
        world().sceneGraph<grelt::SceneGraphComponentProcessor>().attachChild(ship, child);
    }
    static grelt::StaticMeshComponentProcessor& meshes() {
        return world().staticMesh<grelt::StaticMeshComponentProcessor>();
    }

    grelt::Entity ship;
    grelt::Entity child;
};

TEST_F(LevelEntitiesHelpersTest, AnEnemyHuntsThePlayersSide) {
    auto& tags = world().tags<grelt::TagComponentProcessor>();
    EXPECT_TRUE(tags.hasTag(ship, NPC_TAG));
    EXPECT_TRUE(tags.hasTag(ship, NPC_ENEMY_TAG));
}

TEST_F(LevelEntitiesHelpersTest, HidingReachesTheChildrenSwitchingOffDoesNotButMakesTheShipUnhurtable) {
    ASSERT_TRUE(meshes().has(ship));
    LevelEntitiesHelpers::setNpcVisible(world(), ship, false);
    EXPECT_FALSE(meshes().isVisible(ship));
    EXPECT_FALSE(meshes().isVisible(child));
    // Showing the ship again must reach the child too, and it leaves both visible, which the check
    // below that switching off spares the child relies on.
    LevelEntitiesHelpers::setNpcVisible(world(), ship, true);
    EXPECT_TRUE(meshes().isVisible(child));

    auto* health = world().findProcessor<HealthComponentProcessor>();
    ASSERT_TRUE(health->has(ship));
    LevelEntitiesHelpers::setNpcActive(world(), ship, false);
    EXPECT_FALSE(meshes().isVisible(ship));
    EXPECT_TRUE(meshes().isVisible(child)) << "not recursive";
    EXPECT_TRUE(health->isGodMode(ship));
    // Compared exactly afterwards: in god mode the hit must leave the value untouched, not merely
    // close.
    const float before = health->getHealthPercent(ship);
    health->applyDamage(ship, grelt::Entity{}, 10.0f);
    EXPECT_EQ(health->getHealthPercent(ship), before);
    LevelEntitiesHelpers::setNpcActive(world(), ship, true);
    EXPECT_FALSE(health->isGodMode(ship));
    EXPECT_TRUE(meshes().isVisible(ship));
}

// Frames of 50 ms: the flash comes 0.2 to 1.9 s after the call, the ship
// 1.2 to 1.8 s after its flash; until then it is hidden, still and unhurt.
TEST_F(LevelEntitiesHelpersTest, APortalShipTakesNoDamageAndStaysPutUntilItAppearsAfterItsFlash) {
    constexpr float kFrame = 0.05f;
    auto& graph = world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    auto* health = world().findProcessor<HealthComponentProcessor>();
    float x = 0.0f;
    // Ships of earlier passes stay in the same world, so each pass needs its own place, its own
    // full health and its own flash count.
    for (const std::uint32_t seed : {3u, 11u, 2024u}) {
        // Seeded before the ship is made, so the delays drawn for its arrival repeat; the seed
        // goes into each failure message.
        grelt::utils::srand(seed);
        // Each far from the last, which is flying by now.
        x += 150.0f;
        const grelt::Entity npc = LevelEntitiesHelpers::newEnemyNpcShip(
            world(), "data/entities/enemy_fighter.entity", glm::vec3(x, 0.0f, -120.0f), glm::vec3(0.0f, 180.0f, 0.0f));
        const glm::vec3 placed = graph.getWorldPosition(npc);
        const float full = health->getHealthPercent(npc);
        const int flashesBefore = countLogged("event:/Gameplay/enemy_portal");
        LevelEntitiesHelpers::animateNpcFromSimplePortal(world(), npc);
        float t = 0.0f;
        float flashAt = -1.0f;
        float appearedAt = -1.0f;
        // The longest arrival takes 1.9 + 1.8 = 3.7 s, so 5 s is enough; a ship that never appears
        // leaves appearedAt at -1 and fails below instead of looping forever.
        while (t < 5.0f && appearedAt < 0.0f) {
            // Checked before the frame runs, so the first pass covers the state right after the
            // call, at t = 0.
            EXPECT_TRUE(health->isGodMode(npc)) << seed << " at " << t;
            EXPECT_FALSE(meshes().isVisible(npc)) << seed << " at " << t;
            health->applyDamage(npc, grelt::Entity{}, 10.0f);
            EXPECT_EQ(health->getHealthPercent(npc), full) << seed << " at " << t;
            frame();
            t += kFrame;
            // t has already moved on, so a time is noted at the end of the frame that showed the
            // event: a flash due at 0.96 s is noted as 1.00 s.
            if (flashAt < 0.0f && countLogged("event:/Gameplay/enemy_portal") > flashesBefore) flashAt = t;
            if (!health->isGodMode(npc)) appearedAt = t;
            // Skipped in the frame the ship appears, since from then on it may fly.
            if (appearedAt < 0.0f) {
                EXPECT_LT(glm::length(graph.getWorldPosition(npc) - placed), 1e-3f) << seed << " at " << t;
            }
        }
        ASSERT_GT(flashAt, 0.0f) << seed;
        ASSERT_GT(appearedAt, 0.0f) << seed;
        EXPECT_GE(flashAt, 0.2f) << seed;
        EXPECT_LE(flashAt, 1.9f + kFrame) << seed;
        // Both times are rounded up to a frame end, so their difference can be off by a frame
        // either way: a flash at 0.96 s and a ship at 2.19 s are 1.23 s apart but noted as 2.20 -
        // 1.00 = 1.20 s.
        EXPECT_GE(appearedAt - flashAt, 1.2f - kFrame) << seed;
        EXPECT_LE(appearedAt - flashAt, 1.8f + kFrame) << seed;
        EXPECT_TRUE(meshes().isVisible(npc)) << seed;
        // The same hit must now cost health, which shows that god mode, not a harmless hit, kept
        // it full before.
        health->applyDamage(npc, grelt::Entity{}, 10.0f);
        EXPECT_LT(health->getHealthPercent(npc), full) << seed;
    }
}

// Leaving the level ends its ships' arrivals with its world: a flash still to
// come, one still to be removed and a ship still to appear do nothing in the
// menu that follows.
TEST_F(LevelEntitiesHelpersTest, ALevelLeftWithShipsStillArrivingRunsNothingOfThemAfterwards) {
    constexpr const char* kFlash = "event:/Gameplay/enemy_portal";
    grelt::utils::srand(7);
    const grelt::Entity first = LevelEntitiesHelpers::newEnemyNpcShip(
        world(), "data/entities/enemy_fighter.entity", glm::vec3(150.0f, 0.0f, -120.0f), glm::vec3(0.0f, 180.0f, 0.0f));
    LevelEntitiesHelpers::animateNpcFromSimplePortal(world(), first);
    const int before = countLogged(kFlash);
    // Stops in the frame the flash shows, at least 1.2 s before the ship is due; 60 frames are 3
    // s, past the latest flash at 1.9 s.
    for (int waited = 0; countLogged(kFlash) == before && waited < 60; ++waited) frame();
    ASSERT_EQ(countLogged(kFlash), before + 1) << "the first ship's flash shows";
    ASSERT_TRUE(world().findProcessor<HealthComponentProcessor>()->isGodMode(first)) << "and the ship is still to come";
    const grelt::Entity second = LevelEntitiesHelpers::newEnemyNpcShip(
        world(), "data/entities/enemy_fighter.entity", glm::vec3(300.0f, 0.0f, -120.0f), glm::vec3(0.0f, 180.0f, 0.0f));
    // No frame runs between this call and leaving the level, so the second ship's flash is still
    // pending while the first ship is between flash and appearance.
    LevelEntitiesHelpers::animateNpcFromSimplePortal(world(), second);

    game->gotoScene(MAIN_MENU, nullptr);
    settle(200);
    ASSERT_EQ(level(), nullptr);
    // 100 frames are 5 s, longer than a whole arrival, so any step left over would have come due
    // by now.
    frames(100);
    EXPECT_EQ(countLogged(kFlash), before + 1);
}

// The arrival plays in the world the ship was handed in with, whichever
// world the engine shows meanwhile (here the level).
TEST_F(LevelEntitiesHelpersTest, AShipArrivesInTheWorldItWasHandedInWhicheverTheEngineShows) {
    const glm::vec3 place(40.0f, 30.0f, -1234.0f);
    // Flashes are found by position, because the logged sound does not tell which world an effect
    // is in.
    const auto flashesAtThePlace = [&place](grelt::World& in) {
        auto& graph = in.sceneGraph<grelt::SceneGraphComponentProcessor>();
        const auto& effects = in.vfx<grelt::ParticleSystemComponentProcessor>().store().entities();
        return std::count_if(effects.begin(), effects.end(), [&](grelt::Entity e) {
            return glm::length(graph.getWorldPosition(e) - place) < 1e-3f;
        });
    };
    grelt::World other;
    addLevelProcessors(other, grelt::svc().scriptManager().getVM(), *services().worlds);
    const grelt::Entity npc = LevelEntitiesHelpers::newEnemyNpcShip(other, "data/entities/enemy_fighter.entity",
                                                                    place, glm::vec3(0.0f, 180.0f, 0.0f));
    ASSERT_TRUE(other.alive(npc));
    auto& health = *other.findProcessor<HealthComponentProcessor>();
    const int sounds = countLogged("event:/Gameplay/enemy_portal");
    LevelEntitiesHelpers::animateNpcFromSimplePortal(other, npc);
    EXPECT_TRUE(health.isGodMode(npc));
    bool flashed = false;
    for (int i = 0; i < 100 && health.isGodMode(npc); ++i) {
        frame();
        // The second world is the test's own, so the test updates it after each engine frame.
        other.update();
        // Remembered once seen, since the flash may be gone again before the ship appears.
        flashed = flashed || flashesAtThePlace(other) == 1;
        EXPECT_EQ(flashesAtThePlace(world()), 0) << "nothing of it in the shown world";
    }
    EXPECT_FALSE(health.isGodMode(npc)) << "the ship appeared in its world";
    EXPECT_TRUE(other.staticMesh<grelt::StaticMeshComponentProcessor>().isVisible(npc));
    EXPECT_TRUE(flashed) << "its flash showed in its world";
    EXPECT_EQ(countLogged("event:/Gameplay/enemy_portal"), sounds + 1);
}

TEST_F(LevelEntitiesHelpersTest, ThePortalFlashIsTheLevelsEffectAtItsPlaceAndScale) {
    auto& effects = world().vfx<grelt::ParticleSystemComponentProcessor>();
    const grelt::Entity flash = LevelEntitiesHelpers::spawnNpcPortalVfx(world(), glm::vec3(0.0f, 0.0f, -50.0f), 5.0f);
    ASSERT_TRUE(effects.has(flash)) << "the effect comes with the level";
    EXPECT_GT(effects.getSystemLifeTime(flash), 0.0f);
    EXPECT_FLOAT_EQ(world().sceneGraph<grelt::SceneGraphComponentProcessor>().getLocalScale(flash).x, 5.0f);
}

TEST_F(LevelEntitiesHelpersTest, LootKeepsItsOrderAndSkipsWhatIsNoPowerupRecordInOneLine) {
    // The inner block makes the Sqrat objects release their references before sq_close destroys
    // the machine they belong to.
    HSQUIRRELVM vm = sq_open(1024);
    {
        Sqrat::Class<PowerupCreationParams> type(vm, "PowerupCreationParams");
        type.Ctor<>();
        PowerupCreationParams first;
        first.entityPath = "data/scene_nodes/powerups/box_blue.entity";
        first.itemId = "first";
        PowerupCreationParams second = first;
        second.itemId = "second";
        Sqrat::Array list(vm);
        // Indices 0 to 4: the records are at 0, 2 and 4, the wrong kinds at 1 and 3. The first
        // record comes twice to show that duplicates are kept.
        list.Append(first).Append(7).Append(second).Append("box").Append(first);
        testing::internal::CaptureStderr();
        LevelEntitiesHelpers::addLootToNpc(world(), ship, list);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // The space after the 3 makes sure that the number ends there.
        EXPECT_NE(said.find("entries 1, 3 "), std::string::npos) << said;

        auto& tags = world().tags<grelt::TagComponentProcessor>();
        const std::int32_t before = tags.getCountByTag(POWERUP_TAG);
        // The loot is looked for right after this, with no frame in between, so it must be spawned
        // while the event is being handled.
        publish(events::NpcShipWillBeDestroyed{ship, glm::vec3(0.0f, 0.0f, -80.0f), true});
        auto& powerups = *world().findProcessor<PowerupComponentProcessor>();
        std::vector<std::string> items;
        for (const grelt::Entity e : tags.getEntitiesWithTag(POWERUP_TAG)) {
            if (const auto* record = powerups.getPowerup(e)) items.push_back(record->params.itemId);
        }
        EXPECT_EQ(tags.getCountByTag(POWERUP_TAG), before + 3);
        // The list holds every tagged powerup that has a record, not just the new ones, so this
        // also relies on the level having had none before.
        EXPECT_EQ(items, (std::vector<std::string>{"first", "second", "first"}));
    }
    sq_close(vm);
}

} // namespace
} // namespace zorva::test
