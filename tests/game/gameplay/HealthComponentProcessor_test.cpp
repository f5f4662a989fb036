/*
 * Checks how hit points change and what is announced about it, then how a health component is read
 * from entity JSON. The first group calls the processor directly or publishes hits on a private
 * bus, and compares the recorded damage and change events with the stored record. The second group
 * spawns entities through the full harness and looks at the record made and at the loader's
 * reports. Damage announces itself in two steps, the damage event first and the health change
 * after it, and listeners may alter the records in between.
 */
#include "game/gameplay/HealthComponentProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/EventBus.h"
#include "game/app/GameServices.h"
#include "game/app/Events.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

// The processor on a bus of its own, with every health event recorded. The
// processor needs no world: entities are only keys to it.
class HealthTest : public ::testing::Test {
protected:
    // The bus pointer is filled in before the processor is made, because the processor is given no
    // bus directly and has to find it through the installed services.
    HealthTest() : installed(services_) {
        services_.eventBus = &bus;
        health = std::make_unique<HealthComponentProcessor>();
        damageSubscription = bus.subscribe<events::EntityDamageApplied>(
            [this](const events::EntityDamageApplied& event) { damage.push_back(event); });
        changeSubscription = bus.subscribe<events::EntityHealthChanged>(
            [this](const events::EntityHealthChanged& event) { changes.push_back(event); });
    }

    const Entity ship = Entity::make(3, 1);
    const Entity shooter = Entity::make(4, 1);
    // Declared before the guard that is constructed from it, so it also outlives that guard.
    GameServices services_;
    ScopedGameServices installed;
    // Members are destroyed in reverse order, so the bus outlives the processor and the
    // subscriptions declared below it.
    EventBus bus;
    std::unique_ptr<HealthComponentProcessor> health;
    std::vector<events::EntityDamageApplied> damage;
    std::vector<events::EntityHealthChanged> changes;
    // Declared after the vectors, so the listeners are dropped before the vectors they write to.
    EventBus::Subscription damageSubscription;
    EventBus::Subscription changeSubscription;
};

// The maximum is 100 in each row, so hp is also the starting percentage. A row that is not
// published expects neither of the two events.
struct DamageCase {
    const char* name;
    float hp;
    bool godMode;
    bool unkillable;
    float damage;
    bool published;
    float hitPointsAfter;
    float fractionAfter;
};

TEST_F(HealthTest, ApplyDamage) {
    // Negative damage takes nothing but is still published with the value as passed. For the
    // unkillable row, 100 - 150 would be -50; the hit points stop at 0.01 instead, which is a
    // fraction of 0.0001.
    const DamageCase cases[] = {
        {"a hit", 100, false, false, 30, true, 70, 0.7f},
        {"more than is left", 100, false, false, 150, true, 0, 0.0f},
        {"nothing", 100, false, false, 0, true, 100, 1.0f},
        {"negative damage does not heal", 80, false, false, -20, true, 80, 0.8f},
        {"god mode", 100, true, false, 500, false, 100, 1.0f},
        {"unkillable keeps a sliver", 100, false, true, 150, true, 0.01f, 0.0001f},
        {"unkillable above the floor", 100, false, true, 40, true, 60, 0.6f},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each row, so that no flag or hit points carry over from the row before.
        health->remove(ship);
        health->add(ship, 100);
        health->setHealthPercent(ship, c.hp / 100.0f);
        health->setGodMode(ship, c.godMode);
        health->setUnkillable(ship, c.unkillable);
        // Setting the percentage publishes a health change of its own, which must not be counted
        // with those of the hit.
        damage.clear();
        changes.clear();

        health->applyDamage(ship, shooter, c.damage);

        EXPECT_FLOAT_EQ(health->find(ship)->hitPoints, c.hitPointsAfter);
        // Stops the test on a wrong count, before the element access below could read an empty
        // vector.
        ASSERT_EQ(damage.size(), c.published ? 1u : 0u);
        ASSERT_EQ(changes.size(), c.published ? 1u : 0u);
        if (c.published) {
            EXPECT_EQ(damage[0].entity, ship);
            EXPECT_EQ(damage[0].source, shooter);
            EXPECT_FLOAT_EQ(damage[0].damage, c.damage) << "the damage as passed, not as taken";
            EXPECT_FLOAT_EQ(damage[0].healthFraction, c.fractionAfter);
            EXPECT_EQ(changes[0].entity, ship);
            EXPECT_FLOAT_EQ(changes[0].healthFraction, c.fractionAfter);
        }
    }
}

// God mode takes no damage and publishes nothing, but counts the hits it
// turned away: a hit of no damage, or one taken outside god mode, is not
// one.
TEST_F(HealthTest, GodModeCountsTheHitsItTurnsAway) {
    health->add(ship, 100);
    EXPECT_EQ(health->getHitsTurnedAway(ship), 0u);
    health->applyDamage(ship, shooter, 10.0f);
    EXPECT_EQ(health->getHitsTurnedAway(ship), 0u) << "taken";
    health->setGodMode(ship, true);
    damage.clear();
    // Of the four amounts, 5 and 500 count as hits turned away; 0 and -3 do not. The health stays
    // at the 90 left by the hit of 10 taken before god mode.
    for (const float amount : {5.0f, 0.0f, -3.0f, 500.0f}) health->applyDamage(ship, shooter, amount);
    EXPECT_EQ(health->getHitsTurnedAway(ship), 2u);
    EXPECT_TRUE(damage.empty());
    EXPECT_FLOAT_EQ(health->getHealthPercent(ship), 0.9f);
    EXPECT_EQ(health->getHitsTurnedAway(shooter), 0u) << "without a record";
}

// Damage must not create a record as a side effect, whichever of the two calls delivers it.
TEST_F(HealthTest, DamageToAnEntityWithoutHealthPublishesNothing) {
    health->applyDamage(ship, shooter, 10);
    health->applyCriticalDamage(ship);
    EXPECT_TRUE(damage.empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(health->has(ship));
}

// The first hit takes 50 down to 0, not to -10, and the second still produces an event. A listener
// that reacts to a zero fraction can therefore be called more than once for the same entity.
TEST_F(HealthTest, DamageAtZeroKeepsPublishingAZeroFraction) {
    health->add(ship, 50);
    health->applyDamage(ship, shooter, 60);
    health->applyDamage(ship, shooter, 5);
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_EQ(damage[1].healthFraction, 0.0f);
    EXPECT_TRUE(health->has(ship)) << "the component never removes itself";
    EXPECT_TRUE(health->getDestroyWhenNoHealth(ship));
}

TEST_F(HealthTest, CriticalDamageComesFromNoOneAndExceedsTheMaximum) {
    health->add(ship, 40);
    health->applyCriticalDamage(ship);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].source, Entity());
    // One more than the maximum of 40.
    EXPECT_FLOAT_EQ(damage[0].damage, 41);
    EXPECT_EQ(damage[0].healthFraction, 0.0f);
}

// Unlike a hit of 0, a heal of 0 or less publishes nothing. The two real heals go from 50 to 70
// and then stop at 100, hence the fractions 0.7 and 1.0.
TEST_F(HealthTest, HealingIsPositiveAndCappedAtTheMaximum) {
    health->add(ship, 100);
    health->applyDamage(ship, shooter, 50);
    changes.clear();
    health->heal(ship, 0);
    health->heal(ship, -5);
    EXPECT_TRUE(changes.empty());
    EXPECT_FLOAT_EQ(health->find(ship)->hitPoints, 50);
    health->heal(ship, 20);
    health->heal(ship, 1000);
    EXPECT_FLOAT_EQ(health->find(ship)->hitPoints, 100);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(changes[0].healthFraction, 0.7f);
    EXPECT_FLOAT_EQ(changes[1].healthFraction, 1.0f);
}

// The hit points become 150 of 100 while the published fraction is capped at 1. The excess is
// real: a hit of 30 leaves 120, still reported as full.
TEST_F(HealthTest, HealthPercentAboveOneRaisesHitPointsUnclamped) {
    health->add(ship, 100);
    health->setHealthPercent(ship, 1.5f);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FLOAT_EQ(changes[0].healthFraction, 1.0f);
    health->applyDamage(ship, shooter, 30);
    EXPECT_FLOAT_EQ(health->find(ship)->hitPoints, 120) << "taken from the raised value";
    EXPECT_FLOAT_EQ(damage[0].healthFraction, 1.0f);
    health->setMaxHealth(ship, 200);
    // Had the hit points stayed at 120 this would read 0.6, so a new maximum raises them too.
    EXPECT_FLOAT_EQ(health->getHealthPercent(ship), 1.0f);
    health->applyDamage(ship, shooter, 50);
    health->restoreHealth(ship);
    EXPECT_FLOAT_EQ(health->find(ship)->hitPoints, 200);
}

// A component made without hit points has nothing to divide by: it reads as
// dead, not as a fraction that is not a number.
TEST_F(HealthTest, AComponentWithoutHitPointsReadsAsDead) {
    health->add(ship, 0);
    EXPECT_EQ(health->getHealthPercent(ship), 0.0f);
    health->applyDamage(ship, shooter, 1);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].healthFraction, 0.0f);
}

// The damage event goes out first, and its listener removes the very record being damaged. With
// two records, the other one then sits in the freed place, so a reference or index kept across the
// first event would read 100 of 100. The second event must be built from values taken before the
// first was published.
TEST_F(HealthTest, AListenerRemovingTheComponentMidDamageLeavesTheSecondEventWhole) {
    health->add(ship, 100);
    const Entity other = Entity::make(5, 1);
    health->add(other, 100);
    // Removing the first record moves the last one into its place.
    EventBus::Subscription killer =
        bus.subscribe<events::EntityDamageApplied>([this](const events::EntityDamageApplied& event) {
            if (event.healthFraction == 0.0f) {
                health->remove(event.entity);
            }
        });
    health->applyDamage(ship, shooter, 100);
    EXPECT_FALSE(health->has(ship));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].entity, ship);
    // A fraction of 1 here would mean the event was filled from the other entity's record.
    EXPECT_EQ(changes[0].healthFraction, 0.0f);
    EXPECT_FLOAT_EQ(health->find(other)->hitPoints, 100) << "the moved record is untouched";
    health->applyDamage(ship, shooter, 10);
    EXPECT_EQ(damage.size(), 1u) << "later hits are ignored";
}

// The processor listens on the bus itself. The hits take 10 and 25 from 100, leaving 65; the third
// names an entity without a record and yields no damage event. Mind the field order: the bullet
// event has the target before the shooter, the rocket event the shooter before the target.
TEST_F(HealthTest, ProjectileHitsAndMissileExplosionsDamageFromTheirShooter) {
    health->add(ship, 100);
    bus.publish(events::BulletCollision{ship, shooter, {0, 0, 0}, 10, grelt::Id()});
    bus.publish(events::RocketExplosion{{0, 0, 0}, shooter, ship, 25});
    bus.publish(events::BulletCollision{Entity::make(9, 1), shooter, {0, 0, 0}, 10, grelt::Id()});
    ASSERT_EQ(damage.size(), 2u);
    EXPECT_EQ(damage[1].source, shooter);
    EXPECT_FLOAT_EQ(health->find(ship)->hitPoints, 65);
}

// Setters must not create a record, and getters answer false or 0 for a missing one.
TEST_F(HealthTest, WithoutARecordOperationsDoNothing) {
    health->heal(ship, 10);
    health->restoreHealth(ship);
    health->setMaxHealth(ship, 10);
    health->setHealthPercent(ship, 0.5f);
    health->setGodMode(ship, true);
    health->setUnkillable(ship, true);
    health->setDestroyWhenNoHealth(ship, false);
    EXPECT_FALSE(health->has(ship));
    EXPECT_FALSE(health->isGodMode(ship));
    EXPECT_EQ(health->getHealthPercent(ship), 0.0f);
    EXPECT_EQ(health->getMaxHealth(ship), 0.0f);
    EXPECT_TRUE(changes.empty());
}

// The expected hit points and flag are compared only when the component is loaded.
struct HealthLoadCase {
    const char* name;
    const char* data;
    bool loaded;
    float hitPoints;
    bool destroyWhenNoHealth;
    bool reported;
};

TEST(HealthComponentLoader, ReadsHitPointsAndTheDestroyFlag) {
    test::GameplayHarness harness;
    auto& health = harness.processor<HealthComponentProcessor>();
    // A missing hp is accepted silently as 0, while an hp of the wrong type refuses the whole
    // component. A flag of the wrong type is milder: it is reported, and the default of true
    // stays.
    const HealthLoadCase cases[] = {
        {"both keys", R"({"hp": 80, "destroyWhenNoHealth": false})", true, 80, false, false},
        {"no hp", R"({})", true, 0, true, false},
        {"flag as text is ignored", R"({"hp": 10, "destroyWhenNoHealth": "no"})", true, 10, true, true},
        {"hp as text", R"({"hp": "lots"})", false, 0, true, true},
        {"not an object", R"([100])", false, 0, true, true},
    };
    for (const HealthLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        harness.loaderReports().clear();
        // The row's text is pasted in as raw JSON, so a row can also hold something other than an
        // object. The tags component beside it is well formed in each row.
        const grelt::Entity entity = harness.spawn(std::string(R"({"components": [{"type": "tags", "data": {"tags": ["T"]}}, {"type": "health", "data": )") +
                                                   c.data + "}]}");
        ASSERT_TRUE(entity.isValid()) << "the entity loads whatever the component holds";
        ASSERT_EQ(health.has(entity), c.loaded);
        if (c.loaded) {
            EXPECT_FLOAT_EQ(health.find(entity)->hitPoints, c.hitPoints);
            EXPECT_FLOAT_EQ(health.getMaxHealth(entity), c.hitPoints);
            EXPECT_EQ(health.getDestroyWhenNoHealth(entity), c.destroyWhenNoHealth);
        }
        EXPECT_EQ(harness.loaderReports().size(), c.reported ? 1u : 0u);
    }
}

// Values outside 0 to 100000 are moved to the nearer end and the component still loads, unlike an
// hp that is no number. Both ends are themselves valid and give no report.
TEST(HealthComponentLoader, HitPointsOutOfRangeAreCorrectedWithOneLineNamingTheEntity) {
    test::GameplayHarness harness;
    auto& health = harness.processor<HealthComponentProcessor>();
    // 1e39 is past the float range and reads as infinite.
    const struct {
        const char* hp;
        float kept;
        const char* line;
    } cases[] = {
        {"-5", 0.0f, "health: \"drone\": \"hp\" -5 is not between 0 and 100000; 0 kept"},
        {"1e38", 100000.0f, "health: \"drone\": \"hp\" 1e+38 is not between 0 and 100000; 100000 kept"},
        {"1e39", 100000.0f, "health: \"drone\": \"hp\" inf is not between 0 and 100000; 100000 kept"},
        {"-1e39", 0.0f, "health: \"drone\": \"hp\" -inf is not between 0 and 100000; 0 kept"},
        {"100000", 100000.0f, nullptr},
        {"0", 0.0f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hp);
        harness.loaderReports().clear();
        // The scenegraph name is what the report quotes to identify the entity.
        const grelt::Entity entity = harness.spawn(
            std::string(R"({"components": [{"type": "scenegraph", "data": {"name": "drone"}}, {"type": "health", "data": {"hp": )") +
            c.hp + "}}]}");
        ASSERT_TRUE(health.has(entity));
        EXPECT_FLOAT_EQ(health.getMaxHealth(entity), c.kept);
        EXPECT_FLOAT_EQ(health.find(entity)->hitPoints, c.kept);
        // Comparing the whole list also catches extra lines; a null line stands for an empty list.
        EXPECT_EQ(harness.loaderReports(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
}

} // namespace
} // namespace zorva
