/*
 * Checks how a capital ship sets up its turrets, passes its target on to them, announces each loss
 * and gains health of its own once the last one is gone. The tests spawn a ship, step once so that
 * the turrets are ready, and only then look them up and kill or remove them. Losses are noticed in
 * the ship's own update, so each change needs another step before the recorded events are read.
 */
#include "game/ai/AICapitalShip_Type1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/TagComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/ShipMovementComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;

// The sample capital ship (four turrets) hunting a still target 80 units
// ahead.
class CapitalShipTest : public ::testing::Test {
protected:
    // The target is spawned and tagged first, because ships find it through its tag. Losses are
    // recorded from the start, so a test with several ships has to clear the list or compare it
    // only once.
    CapitalShipTest() : harness(ai_fixture::turretShipOptions()) {
        target = harness.spawn(combat_fixture::targetShip(1000), {0, 0, -80});
        harness.world().tags().add(target, PLAYER_TAG);
        ai = &harness.addAiProcessor(target);
        losses = &harness.record<events::Boss_2_TurretDestroyed>();
    }

    // Spawns the sample ship with the given JSON changes applied; an empty object leaves it as it
    // is. The tag set here is what gives the ship, and through it the turrets, a target.
    Entity ship(const std::string& changes = "{}") {
        const Entity made = harness.world().spawnFromJson(
            ai_fixture::changedDescription(harness, ai_fixture::kCapitalShipFile, changes));
        ai->setTargetsTag(made, PLAYER_TAG);
        return made;
    }

    HealthComponentProcessor& health() { return harness.processor<HealthComponentProcessor>(); }

    test::GameplayHarness harness;
    Entity target;
    AIComponentProcessor* ai = nullptr;
    std::vector<events::Boss_2_TurretDestroyed>* losses = nullptr;
};

// One step is enough for the whole setup. Damage goes to a separate health proxy for each turret,
// so hit points and tags are looked up on the proxy, not on the turret entity.
TEST_F(CapitalShipTest, SetsItsTurretsUpAndHandsThemItsTarget) {
    const Entity s = ship();
    harness.step();
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, s);
    ASSERT_EQ(turrets.size(), 4u);
    EXPECT_FLOAT_EQ(harness.processor<ShipMovementComponentProcessor>().getThrust(s), 4.0f) << "its default_thrust";
    EXPECT_FALSE(health().has(s)) << "no health while a turret stands";
    for (const Entity turret : turrets) {
        ColonialTurret* gun = ai_fixture::turretOn(harness, turret);
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->getTarget(), target);
        EXPECT_FLOAT_EQ(health().getMaxHealth(gun->getHealthProxy()), 30.0f) << "its turret_hp";
        EXPECT_TRUE(harness.world().tags().hasTag(gun->getHealthProxy(), NPC_ENEMY_TAG)) << "from turret_tags";
    }
}

// Turret 2 is killed before turret 0, yet the events name 0 first, following the ship's list. Both
// entities still exist during both events, so a listener may look at either, and both are gone
// when the step ends.
TEST_F(CapitalShipTest, TurretsLostInOneTickAreAnnouncedInListOrderAndGoAfterTheLoop) {
    const Entity s = ship();
    harness.step();
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, s);
    // Whether both lost turrets still existed while each loss was heard.
    std::vector<bool> bothAliveWhenHeard;
    const EventBus::Subscription listener = harness.bus().subscribe<events::Boss_2_TurretDestroyed>(
        [&](const events::Boss_2_TurretDestroyed&) {
            bothAliveWhenHeard.push_back(harness.world().alive(turrets[0]) && harness.world().alive(turrets[2]));
        });
    ai_fixture::killTurret(harness, turrets[2]);
    ai_fixture::killTurret(harness, turrets[0]);
    harness.step();

    ASSERT_EQ(losses->size(), 2u);
    EXPECT_EQ((*losses)[0].turretEntity, turrets[0]);
    EXPECT_EQ((*losses)[1].turretEntity, turrets[2]);
    EXPECT_EQ((*losses)[0].shipEntity, s);
    EXPECT_EQ(bothAliveWhenHeard, (std::vector<bool>{true, true}));
    EXPECT_FALSE(harness.world().alive(turrets[0]));
    EXPECT_FALSE(harness.world().alive(turrets[2]));
    EXPECT_TRUE(harness.world().alive(turrets[1]));
    // Turrets 1 and 3 still stand, so the ship cannot be damaged yet.
    EXPECT_FALSE(health().has(s));

    harness.step(3);
    EXPECT_EQ(losses->size(), 2u) << "a turret is lost once";
}

// The health is added before the last loss is announced, so a listener already finds it. A
// main_health of null falls back to 1 hit point instead of the sample's 150.
TEST_F(CapitalShipTest, TheLastLossGivesTheShipItsMainHealthInThatTick) {
    struct Case {
        const char* changes;
        float hitPoints;
    };
    const Case cases[] = {
        {"{}", 150.0f},
        {R"({"data": {"main_health": null}})", 1.0f},
    };
    for (const Case& c : cases) {
        const Entity s = ship(c.changes);
        harness.step();
        const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, s);
        // Stops one short of the end and steps after each kill, so that the ship is seen without
        // health at three, two and one turrets left.
        for (std::size_t i = 0; i + 1 < turrets.size(); ++i) {
            ai_fixture::killTurret(harness, turrets[i]);
            harness.step();
            EXPECT_FALSE(health().has(s)) << c.changes;
        }
        // Overwritten on each event. Only the last turret is killed while this listener exists, so
        // it holds the state at that loss.
        bool healthWhenLastHeard = false;
        const EventBus::Subscription listener = harness.bus().subscribe<events::Boss_2_TurretDestroyed>(
            [&](const events::Boss_2_TurretDestroyed&) { healthWhenLastHeard = health().has(s); });
        ai_fixture::killTurret(harness, turrets.back());
        harness.step();
        ASSERT_TRUE(health().has(s)) << c.changes;
        EXPECT_TRUE(healthWhenLastHeard) << c.changes;
        EXPECT_FLOAT_EQ(health().getMaxHealth(s), c.hitPoints) << c.changes;
        EXPECT_FLOAT_EQ(health().getHealthPercent(s), 1.0f) << c.changes;
        harness.world().destroyWithChildren(s);
    }
}

TEST_F(CapitalShipTest, AShipWithoutTurretsCanBeDestroyedFromTheStart) {
    // The description has to be loaded first, because the result of the lookup is dereferenced
    // right away. The copy is then edited, which leaves the loaded description unchanged.
    harness.load({ai_fixture::kCapitalShipFile});
    Json::Value description = *harness.world().findDescription(ai_fixture::kCapitalShipFile);
    description.removeMember("children");
    const Entity s = harness.world().spawnFromJson(description);
    harness.step();
    ASSERT_TRUE(health().has(s));
    EXPECT_FLOAT_EQ(health().getMaxHealth(s), 150.0f);
    EXPECT_TRUE(losses->empty());
}

// Switching off clears the turrets' targets at once, without a step. A turret killed meanwhile
// keeps its entity and stays unannounced through five steps; the first step after switching on
// reports it and hands the target back to the others.
TEST_F(CapitalShipTest, SwitchedOffTurretsHoldFireAndLossesWaitForTheSwitchOn) {
    const Entity s = ship();
    harness.step();
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, s);
    ai->setActive(s, false);
    for (const Entity turret : turrets) {
        EXPECT_EQ(ai_fixture::turretOn(harness, turret)->getTarget(), Entity());
    }
    ai_fixture::killTurret(harness, turrets[1]);
    harness.step(5);
    EXPECT_TRUE(losses->empty());
    EXPECT_TRUE(harness.world().alive(turrets[1]));
    EXPECT_EQ(ai_fixture::turretOn(harness, turrets[0])->getTarget(), Entity()) << "still holding fire";

    ai->setActive(s, true);
    harness.step();
    ASSERT_EQ(losses->size(), 1u);
    EXPECT_EQ((*losses)[0].turretEntity, turrets[1]);
    EXPECT_EQ(ai_fixture::turretOn(harness, turrets[0])->getTarget(), target);
}

// A turret counts as lost without having been shot, either because its entity is gone or because
// it has no controller any more. In the second case the entity still exists, and the ship has to
// remove it. A further step must not announce the loss again.
TEST_F(CapitalShipTest, ATurretThatVanishesIsALoss) {
    struct Case {
        const char* what;
        void (*remove)(test::GameplayHarness&, Entity);
    };
    const Case cases[] = {
        {"destroyed by a script", [](test::GameplayHarness& h, Entity t) { h.world().destroyWithChildren(t); }},
        {"its controller removed",
         [](test::GameplayHarness& h, Entity t) { h.processor<EntityControllerComponentProcessor>().remove(t); }},
    };
    for (const Case& c : cases) {
        // Each case expects exactly one loss, so those of the previous ship have to go.
        losses->clear();
        const Entity s = ship();
        harness.step();
        const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, s);
        c.remove(harness, turrets[3]);
        harness.step();
        ASSERT_EQ(losses->size(), 1u) << c.what;
        EXPECT_EQ((*losses)[0].turretEntity, turrets[3]) << c.what;
        EXPECT_FALSE(harness.world().alive(turrets[3])) << c.what;
        harness.step();
        EXPECT_EQ(losses->size(), 1u) << c.what;
        harness.world().destroyWithChildren(s);
        harness.step();
    }
}

// Two keys are spoilt on the first turret and one on the ship, which gives exactly three reports.
// The turret falls back to 1 hit point, its proxy goes without the enemy tag, and its death is
// still noticed.
TEST_F(CapitalShipTest, BadTurretDataKeepsTheDefaultsWithOneReportEach) {
    harness.load({ai_fixture::kCapitalShipFile});
    Json::Value description = *harness.world().findDescription(ai_fixture::kCapitalShipFile);
    // Taken by reference, so the edits reach the description that is spawned below.
    for (Json::Value& component : description["children"][0]["components"]) {
        if (component["type"].asString() == "data") {
            component["data"]["turret_rotation_limits"] = "x";
            component["data"]["turret_hp"] = "lots";
        }
    }
    for (Json::Value& component : description["components"]) {
        if (component["type"].asString() == "ai") {
            component["data"]["turret_tags"] = "NPC_ENEMY_TAG";
        }
    }
    // Reports from loading the file would otherwise be counted along with those of the spawn.
    harness.loaderReports().clear();
    const Entity s = harness.world().spawnFromJson(description);
    harness.step();
    const std::vector<std::string>& reports = harness.loaderReports();
    ASSERT_EQ(reports.size(), 3u);
    // The quotation marks belong to the search text, so a longer key that merely contains one of
    // these names does not match.
    for (const char* key : {"\"turret_rotation_limits\"", "\"turret_hp\"", "\"turret_tags\""}) {
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                [key](const std::string& line) { return line.find(key) != std::string::npos; }),
                  1)
            << key;
    }
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, s);
    ASSERT_EQ(turrets.size(), 4u);
    ColonialTurret* first = ai_fixture::turretOn(harness, turrets[0]);
    EXPECT_FLOAT_EQ(health().getMaxHealth(first->getHealthProxy()), 1.0f);
    EXPECT_FALSE(harness.world().tags().hasTag(first->getHealthProxy(), NPC_ENEMY_TAG));
    ai_fixture::killTurret(harness, turrets[0]);
    harness.step();
    EXPECT_EQ(losses->size(), 1u) << "the ship plays on";
}

} // namespace
} // namespace zorva
