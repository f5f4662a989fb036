/*
 * Drives the player's counters through the event bus: each test builds a PlayerStats, publishes
 * events and reads both the counters and the achievement reports. The reports go to a
 * TestProgressServices that puts itself into the services table and records them. A PlayerStats
 * listens from its construction until its destruction, so it has to exist before the events are
 * published. The kill tests run on a real engine world, because a kill is sorted by the breed and
 * tags of the destroyed entity.
 */
#include "game/state/PlayerStats.h"

#include <gtest/gtest.h>

#include "MetalKit/MetalKit.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/app/Events.h"
#include "ProgressFixture.h"
#include "StateFixture.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::testing {
namespace {

constexpr grelt::Id kKiller{"ACHIEVEMENT_KILLER"};
constexpr grelt::Id kCapitalKiller{"ACHIEVEMENT_CAPITAL_SHIP_KILLER"};

class PlayerStatsTest : public StateFixture {
protected:
    TestProgressServices progress_{services_};
};

TEST_F(PlayerStatsTest, SoftEarningsUnlockMillionaireAboveNineHundredNinetyNineThousand) {
    PlayerStats stats;
    // Ends one short of a million. The 500 of the other currency must not count, or it would
    // unlock the achievement here; the single credit after it does.
    bus_.publish(events::EarnedCurrency{999999, CurrencyKind::SOFT});
    bus_.publish(events::EarnedCurrency{500, static_cast<CurrencyKind>(1)});
    EXPECT_EQ(stats.m_softCurrencyEarned, 999999u);
    EXPECT_TRUE(progress_.unlocks.empty());
    bus_.publish(events::EarnedCurrency{1, CurrencyKind::SOFT});
    ASSERT_EQ(progress_.unlocks.size(), 1u);
    EXPECT_EQ(progress_.unlocks[0], grelt::Id("ACHIEVEMENT_MILLIONAIRE"));
}

TEST_F(PlayerStatsTest, FiveDistinctWeaponsUnlockPanopliedAndOreNeverCounts) {
    loadData(R"(
g_goods.append(goods("w3", ItemType.PRIMARY_WEAPON, 1));
g_goods.append(goods("w4", ItemType.SECONDARY_WEAPON, 1));
g_goods.append(goods("w5", ItemType.PRIMARY_WEAPON, 1));
g_goods.append(goods("w6", ItemType.PRIMARY_WEAPON, 1));
)");
    PlayerStats stats;
    // Seven purchases leave four distinct weapons: the second gun is a duplicate, and neither ore
    // nor unknown goods are weapons.
    for (const char* item : {"pixel_gun", "gun", "gun", "ore", "unknown_goods", "missile", "w3"}) {
        bus_.publish(events::ItemBought{grelt::Id(item)});
    }
    EXPECT_EQ(stats.m_boughtWeapons.size(), 4u);
    EXPECT_TRUE(progress_.unlocks.empty());
    bus_.publish(events::ItemBought{grelt::Id("w4")});
    bus_.publish(events::ItemBought{grelt::Id("w5")});
    // w4 is the fifth weapon and w5 the sixth. Each new weapon from the fifth on reports the
    // unlock again, as the record does not remember having reported it.
    EXPECT_EQ(progress_.unlocks, (std::vector<grelt::Id>{"ACHIEVEMENT_PANOPLIED", "ACHIEVEMENT_PANOPLIED"}));
}

TEST_F(PlayerStatsTest, MiningAddsTheCargoAndReportsAsManySteps) {
    PlayerStats stats;
    // A mission without cargo still reports, with zero steps.
    bus_.publish(events::MiningMissionEnded{0});
    bus_.publish(events::MiningMissionEnded{17});
    EXPECT_EQ(stats.m_oreMined, 17);
    EXPECT_EQ(progress_.increments,
              (std::vector<std::pair<grelt::Id, std::int32_t>>{{"ACHIEVEMENT_GEOLOGIST", 0}, {"ACHIEVEMENT_GEOLOGIST", 17}}));
}

TEST_F(PlayerStatsTest, SavedCountersComeBackAndAReplacedRecordStopsCounting) {
    loadData();
    auto stats = std::make_unique<PlayerStats>();
    stats->m_killsByBreedId["fighters"] = 12;
    bus_.publish(events::MiningMissionEnded{5});
    // Larger than 32 bits can hold, so the sum has to stay 64-bit in memory and in the save.
    bus_.publish(events::EarnedCurrency{5000000000LL, CurrencyKind::SOFT});
    bus_.publish(events::ItemBought{grelt::Id("gun")});
    const Json::Value saved = stats->toJson();
    // Destroying the record must end its subscriptions, or the next event would reach an object
    // that no longer exists.
    stats.reset();
    bus_.publish(events::MiningMissionEnded{5});

    PlayerStats restored;
    // Left over from before loading. The comparison below shows that loading replaces the map
    // instead of merging into it.
    restored.m_killsByBreedId["boss"] = 1;
    restored.fromJson(saved);
    EXPECT_EQ(restored.m_killsByBreedId, (std::unordered_map<std::string, std::int32_t>{{"fighters", 12}}));
    EXPECT_EQ(restored.m_oreMined, 5);
    EXPECT_EQ(restored.m_softCurrencyEarned, 5000000000ULL);
    EXPECT_EQ(restored.m_boughtWeapons, (std::unordered_set<grelt::Id>{grelt::Id("gun")}));

    PlayerStats empty;
    empty.fromJson(Json::Value(Json::objectValue));
    EXPECT_TRUE(empty.m_killsByBreedId.empty());
    EXPECT_EQ(empty.m_oreMined, 0);
    // An object without keys gives empty counters, but a document that is not an object is refused
    // with an exception.
    EXPECT_THROW(empty.fromJson(Json::Value(3)), JsonFormatError);
}

// Kills read the ship's breed and tags from the current world.
class PlayerStatsKillTest : public zorva::test::EngineTest {
protected:
    // The bus goes into the table before the table is put in force, so a PlayerStats built in a
    // test finds it. The progress services are already there, since their constructor ran with the
    // fixture.
    void SetUp() override {
        startEngine();
        services_.eventBus = &bus_;
        scope_ = std::make_unique<ScopedGameServices>(services_);
    }
    void TearDown() override {
        // Withdraws the services while the engine still runs, then lets the base class take the
        // engine down.
        scope_.reset();
        EngineTest::TearDown();
    }
    // Makes an enemy as the kill event expects it. With a null breed, the entity gets no breed_id
    // at all, which is different from an unknown breed.
    grelt::Entity ship(const char* breed) {
        const grelt::Entity entity = world().spawn();
        world().tags().add(entity, NPC_ENEMY_TAG);
        if (breed != nullptr) world().getProcessor<DataComponentProcessor>().setString(entity, grelt::Id("breed_id"), breed);
        return entity;
    }

    EventBus bus_;
    // Declared before progress_, which writes to this table on construction and restores it on
    // destruction.
    GameServices services_;
    std::unique_ptr<ScopedGameServices> scope_;
    TestProgressServices progress_{services_};
};

TEST_F(PlayerStatsKillTest, PlayerKillsCountByCategoryAndReportKillerSteps) {
    PlayerStats stats;
    // A null category means that no counter may change, while `steps` lists the expected reports
    // in order.
    struct Case {
        const char* breed;
        bool byPlayer;
        const char* category;
        std::vector<grelt::Id> steps;
    };
    const Case cases[] = {
        {"transports", false, nullptr, {}},
        {"transports", true, "transports", {kKiller}},
        {"capital", true, "capital", {kCapitalKiller, kKiller}},
        {"boss", true, "boss", {kKiller}},
        {"space_whale", true, nullptr, {kKiller}},
        {nullptr, true, nullptr, {kKiller}},
    };
    for (const Case& c : cases) {
        progress_.increments.clear();
        // The counters run on through all the cases, so each case is compared with a copy of the
        // whole map; a kill filed under a wrong category shows as well.
        const auto before = stats.m_killsByBreedId;
        bus_.publish(events::NpcShipWillBeDestroyed{ship(c.breed), glm::vec3(0.0f), c.byPlayer, &world()});
        auto expected = before;
        if (c.category != nullptr) ++expected[c.category];
        EXPECT_EQ(stats.m_killsByBreedId, expected) << (c.breed ? c.breed : "no breed");
        std::vector<grelt::Id> steps;
        for (const auto& [id, count] : progress_.increments) {
            EXPECT_EQ(count, 1);
            steps.push_back(id);
        }
        EXPECT_EQ(steps, c.steps) << (c.breed ? c.breed : "no breed");
    }
}

// Counters read from an edited save may already stand at their type's end;
// counting on stays there instead of overflowing.
TEST_F(PlayerStatsKillTest, CountersSavedAtTheirEndStayThere) {
    PlayerStats stats;
    Json::Value saved(Json::objectValue);
    saved["m_killsByBreedId"]["capital"] = INT32_MAX;
    saved["m_oreMined"] = INT32_MAX;
    saved["m_softCurrencyEarned"] = Json::UInt64(UINT64_MAX);
    stats.fromJson(saved);
    bus_.publish(events::NpcShipWillBeDestroyed{ship("capital"), glm::vec3(0.0f), true, &world()});
    bus_.publish(events::MiningMissionEnded{17});
    // Unsigned arithmetic would wrap here: the maximum plus 5 gives 4.
    bus_.publish(events::EarnedCurrency{5, CurrencyKind::SOFT});
    EXPECT_EQ(stats.m_killsByBreedId["capital"], INT32_MAX);
    EXPECT_EQ(stats.m_oreMined, INT32_MAX);
    EXPECT_EQ(stats.m_softCurrencyEarned, UINT64_MAX);
}

} // namespace
} // namespace zorva::testing
