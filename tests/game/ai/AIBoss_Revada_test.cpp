/*
 * Checks the texts a boss with four turrets sends to mission scripts as its turrets are lost, and
 * that it can be damaged only once none is left. The fixture records the texts before it spawns
 * the boss, so those of the first update are caught too. The tests then go through kill(), which
 * clears the record, kills turrets and advances one step, so its result belongs to that single
 * tick.
 */
#include "game/ai/AIBoss_Revada.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/world/TagComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "tests/game/ai/AiFixture.h"

namespace zorva {
namespace {

using grelt::Entity;
using Texts = std::vector<std::string>;

constexpr const char* kRevadaSupport = "script_boss2_request_support";
constexpr const char* kRevadaLost = "script_boss2_turret_destroyed";
constexpr const char* kRevadaAll = "script_boss2_all_turrets_destroyed";

// Each test starts with a boss that has been spawned but not yet updated, so a test that needs the
// turrets set up has to step the harness first.
class RevadaTest : public ::testing::Test {
public:
    RevadaTest() : harness(ai_fixture::turretShipOptions()) {
        target = harness.spawn(combat_fixture::targetShip(1000), {0, 0, -80});
        harness.world().tags().add(target, PLAYER_TAG);
        ai = &harness.addAiProcessor(target);
        texts = &harness.record<std::string>();
        boss = harness.spawnFile(ai_fixture::kRevadaFile);
        ai->setTargetsTag(boss, PLAYER_TAG);
    }

    // The texts of one step after killing the turrets.
    Texts kill(const std::vector<Entity>& turrets) {
        // Drops what earlier steps said. The list belongs to the recorder and keeps growing, which
        // is why a copy is returned.
        texts->clear();
        for (const Entity turret : turrets) {
            ai_fixture::killTurret(harness, turret);
        }
        harness.step();
        return *texts;
    }

    // The processors and the recorded texts that the pointers below refer to belong to this
    // harness, so they are valid only as long as it lives.
    test::GameplayHarness harness;
    Entity target;
    AIComponentProcessor* ai = nullptr;
    std::vector<std::string>* texts = nullptr;
    Entity boss;
};

// The text for the remaining count comes before the text for the loss. With three turrets left
// only the loss is told, with two or one support is requested again, and with none the final text
// comes and the boss gets its health of 300.
TEST_F(RevadaTest, TurretsKilledOneByOneAreCountedDownToTheScript) {
    harness.step();
    EXPECT_EQ(*texts, (Texts{kRevadaSupport})) << "four turrets: support is asked for at once";
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, boss);
    ASSERT_EQ(turrets.size(), 4u);
    EXPECT_EQ(kill({turrets[0]}), (Texts{kRevadaLost}));
    EXPECT_EQ(kill({turrets[1]}), (Texts{kRevadaSupport, kRevadaLost}));
    EXPECT_EQ(kill({turrets[2]}), (Texts{kRevadaSupport, kRevadaLost}));
    EXPECT_FALSE(harness.processor<HealthComponentProcessor>().has(boss));
    EXPECT_EQ(kill({turrets[3]}), (Texts{kRevadaAll, kRevadaLost}));
    EXPECT_TRUE(harness.processor<HealthComponentProcessor>().has(boss));
    EXPECT_FLOAT_EQ(harness.processor<HealthComponentProcessor>().getMaxHealth(boss), 300.0f);
    harness.step(3);
    EXPECT_EQ(*texts, (Texts{kRevadaAll, kRevadaLost})) << "nothing is said twice";
}

// Only the count left at the end of the tick matters. Announcing two and then one would put the
// support text in the list twice.
TEST_F(RevadaTest, FromThreeToOneInOneTickTheCountTwoIsNeverAnnounced) {
    harness.step();
    const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, boss);
    EXPECT_EQ(kill({turrets[0]}), (Texts{kRevadaLost}));
    EXPECT_EQ(kill({turrets[1], turrets[2]}), (Texts{kRevadaSupport, kRevadaLost, kRevadaLost}));
    EXPECT_EQ(kill({turrets[3]}), (Texts{kRevadaAll, kRevadaLost}));
}

TEST_F(RevadaTest, ARevadaWithoutTurretsSaysAllAreDestroyedOnItsFirstUpdate) {
    Json::Value description = *harness.world().findDescription(ai_fixture::kRevadaFile);
    description.removeMember("children");
    // The fixture's boss goes before the first step, so its own support request is not mixed into
    // the expected texts.
    harness.world().destroyWithChildren(boss);
    boss = harness.world().spawnFromJson(description);
    harness.step();
    EXPECT_EQ(*texts, (Texts{kRevadaAll}));
    EXPECT_TRUE(harness.processor<HealthComponentProcessor>().has(boss));
}

// What a mission script may do from its "OnStringEvent" while the boss is
// still telling it about the tick.
TEST_F(RevadaTest, AScriptActingOnEachEventLeavesTheBossConsistent) {
    struct Case {
        const char* what;
        // Done once, on the first text heard after the turrets were killed.
        std::function<void(RevadaTest&, const std::vector<Entity>&)> act;
        Texts heard;
    };
    const Case cases[] = {
        {"destroys the boss", [](RevadaTest& t, const std::vector<Entity>&) { t.harness.world().destroyWithChildren(t.boss); },
         Texts{kRevadaSupport}},
        {"kills another turret", [](RevadaTest& t, const std::vector<Entity>& turrets) { ai_fixture::killTurret(t.harness, turrets[3]); },
         Texts{kRevadaSupport, kRevadaLost, kRevadaLost}},
        {"destroys another turret",
         [](RevadaTest& t, const std::vector<Entity>& turrets) { t.harness.world().destroyWithChildren(turrets[3]); },
         Texts{kRevadaSupport, kRevadaLost, kRevadaLost}},
        {"switches the agent off", [](RevadaTest& t, const std::vector<Entity>&) { t.ai->setActive(t.boss, false); },
         Texts{kRevadaSupport, kRevadaLost, kRevadaLost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.world().destroyWithChildren(boss);
        boss = harness.spawnFile(ai_fixture::kRevadaFile);
        ai->setTargetsTag(boss, PLAYER_TAG);
        // Sets the turrets up and lets the opening support request pass before the script
        // subscribes; otherwise the script would act on that text, before any turret was killed.
        harness.step();
        const std::vector<Entity> turrets = ai_fixture::turretChildren(harness, boss);
        ASSERT_EQ(turrets.size(), 4u);
        bool acted = false;
        const EventBus::Subscription script = harness.bus().subscribe<std::string>([&](const std::string&) {
            // Later texts of the same step arrive here too, so without the flag the action would
            // be repeated.
            if (!acted) {
                acted = true;
                c.act(*this, turrets);
            }
        });
        EXPECT_EQ(kill({turrets[0], turrets[1]}), c.heard);
        // The next tick settles what the script did.
        texts->clear();
        harness.step();
        // Skipped when the script has destroyed the boss, as no agent is then left to clean up its
        // turrets.
        if (harness.world().alive(boss) && ai->getAgentState(boss) != nullptr) {
            for (const Entity turret : turrets) {
                // The forbidden state is an entity that still exists and still has its turret
                // controller, but whose turret is dead.
                EXPECT_FALSE(harness.world().alive(turret) && ai_fixture::turretOn(harness, turret) != nullptr &&
                             !ai_fixture::turretOn(harness, turret)->isAlive())
                    << "a dead turret is never kept";
            }
        }
    }
}

} // namespace
} // namespace zorva
