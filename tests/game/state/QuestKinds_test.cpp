/*
 * Publishes game events on a bus and checks how quest objects of different kinds count them: the
 * progress they reach, their target, and the progress notices (SimpleEvent 40) they send out. A
 * table drives one quest after another through the same steps on a new game, and further tests
 * cover near misses, repeated missions and quests whose data has lost its keys. Kill quests have a
 * fixture of their own with an engine and a world, because their event names an entity there. A
 * quest reacts only while it exists, so it is made before its event is published.
 */
#include "game/state/QuestKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/MissionDescription.h"
#include "game/state/GameState.h"
#include "game/state/PlayerLevel.h"
#include "game/state/QuestManager.h"
#include "game/state/ShipUpgradeState.h"
#include "ProgressFixture.h"
#include "StateFixture.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::testing {
namespace {

using IdSet = std::unordered_set<grelt::Id>;

// Counts only the quests' progress notices among the SimpleEvents.
class QuestKindsTest : public StateFixture {
protected:
    // The order matters: the game is made from the loaded data, and the subscription comes last,
    // so notices sent while SetUp makes the game are not counted.
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
        newGame();
        notices_ = bus_.subscribe<events::SimpleEvent>([this](const events::SimpleEvent& e) {
            if (e.id == 40) ++progressNotices_;
        });
    }
    // The index is not checked. Indexes 0 and 1 are the main missions "flamy_1" and "flamy_2", and
    // index 2 is a free hunt: it counts for that quest and not for the story one.
    std::shared_ptr<const MissionDescription> flamy(std::size_t index) {
        return (*database().getMissions(grelt::Id("ss_flamy")))[index];
    }
    events::MissionComplete won(std::size_t index) { return {flamy(index), true}; }

    int progressNotices_ = 0;
    EventBus::Subscription notices_;
    TestProgressServices progress_{services_};
};

// One row per kind (the kill kind needs a world: see QuestKillEnemyTest): the
// quest is made, its event published once, and progress and notices read.
TEST_F(QuestKindsTest, EveryKindReactsToItsEvent) {
    // A row holds functions rather than objects, so that the quest is made only after the row's
    // own newGame(), and the event can be published again once the quest is gone.
    struct Row {
        QuestType type;
        std::function<std::unique_ptr<Quest>()> make;
        std::function<void()> publish;
        std::int32_t progress;
        std::int32_t target;
        // Notices expected from one call of publish, however many events it sends: the full-cargo
        // row sends 36 and then 35, and expects one.
        int notices;
    };
    // The publishing lambdas capture by reference, so state_ is looked up when a row runs, after
    // that row's newGame(), and not when the table is built.
    const Row rows[] = {
        {QuestType::QUEST_MISSION_COMPLETE,
         [] { return std::make_unique<Quest_MissionComplete>("q", IdSet{"flamy_1", "flamy_2"}); },
         [&] { bus_.publish(won(1)); }, 1, 2, 1},
        {QuestType::QUEST_BUY_AN_ITEM, [] { return std::make_unique<Quest_BuyItem>("q", grelt::Id("gun")); },
         [&] { bus_.publish(events::ItemBought{grelt::Id("gun")}); }, 1, 1, 1},
        {QuestType::QUEST_SPEND_SOFT_CURRENCY, [] { return std::make_unique<Quest_SpendSoftCurrency>("q", 100000); },
         [&] { bus_.publish(events::SpentCurrency{70000, CurrencyKind::SOFT}); }, 70000, 100000, 1},
        // Only the low 32 bits of an amount count.
        {QuestType::QUEST_EARN_SOFT_CURRENCY, [] { return std::make_unique<Quest_EarnSoftCurrency>("q", 10); },
         [&] { bus_.publish(events::EarnedCurrency{(std::int64_t{1} << 32) + 5, CurrencyKind::SOFT}); }, 5, 10, 1},
        {QuestType::QUEST_BUY_A_SHIP, [] { return std::make_unique<Quest_BuyShip>("q", IdSet{}); },
         [&] { bus_.publish(events::PlayerBoughtShip{grelt::Id("two_slots")}); }, 1, 1, 1},
        // Listens to nothing: asks the game state ("ss_flamy" has two main missions).
        {QuestType::QUEST_COMPLETE_LOCATION,
         [] { return std::make_unique<Quest_CompleteLocation>("q", grelt::Id("ss_flamy")); },
         [&] { state_->markMissionComplete(*flamy(0)); bus_.publish(won(0)); }, 1, 2, 0},
        {QuestType::QUEST_TRY_MINING, [] { return std::make_unique<Quest_TryMining>("q", grelt::Id("ss_flamy")); },
         [&] { bus_.publish(events::MiningMissionEnded{3}); }, 1, 1, 1},
        {QuestType::QUEST_MINING_WITH_FULL_CARGO, [] { return std::make_unique<Quest_MiningWithFullCargo>("q", 2); },
         [&] { bus_.publish(events::SimpleEvent{36}); bus_.publish(events::SimpleEvent{35}); }, 1, 2, 1},
        {QuestType::QUEST_COLLECT_POWERUP,
         [] { return std::make_unique<Quest_CollectPowerup>("q", IdSet{"gear_box"}, 3); },
         [&] { bus_.publish(events::PlayerGetsPowerup{grelt::Entity(), {}, grelt::Id("gear_box")}); }, 1, 3, 1},
        {QuestType::QUEST_TRAVEL_TO_LOCATION,
         [] { return std::make_unique<Quest_TravelToLocation>("q", grelt::Id("ss_big_planet")); },
         [&] { state_->travelToSolarSystem(grelt::Id("ss_big_planet")); }, 1, 1, 1},
        {QuestType::QUEST_UNLOCK_FREE_HUNT, [] { return std::make_unique<Quest_UnlockFreeHunt>("q"); },
         [&] { bus_.publish(events::SimpleEvent{38}); }, 1, 1, 1},
        {QuestType::QUEST_COMPLETE_STORY_MISSIONS, [] { return std::make_unique<Quest_CompleteStoryMissions>("q", 2); },
         [&] { bus_.publish(won(0)); bus_.publish(won(2)); }, 1, 2, 1},
        {QuestType::QUEST_COMPLETE_FREE_HUNT, [] { return std::make_unique<Quest_CompleteFreeHunt>("q", 2); },
         [&] { bus_.publish(won(2)); bus_.publish(events::MissionComplete{flamy(2), false}); }, 1, 2, 1},
        {QuestType::QUEST_MINING_KG, [] { return std::make_unique<Quest_MiningKG>("q", 50); },
         [&] { bus_.publish(events::MiningMissionEnded{0}); }, 0, 50, 1},
        // Done when a claim leaves one daily quest active; tells nobody.
        {QuestType::QUEST_DAILY_COMPLETE_ALL, [] { return std::make_unique<Quest_CompleteAllDaily>("q"); },
         [&] {
             auto daily = std::make_unique<Quest_UnlockFreeHunt>("d");
             daily->tag = Quest::kDailyTag;
             // Puts the one remaining daily quest in place by hand before event 39 tells of a
             // claim. When the row publishes a second time, the assignment replaces "d", so there
             // is still one.
             state_->m_questManager->m_activeQuests["d"] = std::move(daily);
             bus_.publish(events::SimpleEvent{39});
         },
         1, 1, 0},
        // Progress is the level itself; the level-up notice is passed on once reached.
        {QuestType::QUEST_PLAYER_REACH_LEVEL, [] { return std::make_unique<Quest_PlayerReachLevel>("q", 2); },
         [&] { state_->m_level->m_experience = 100; bus_.publish(events::SimpleEvent{1}); }, 2, 2, 1},
        {QuestType::QUEST_UPGRADE_WEAPON_ONCE, [] { return std::make_unique<Quest_UpgradeWeaponOnce>("q"); },
         [&] { bus_.publish(events::WeaponUpgraded{}); }, 1, 1, 1},
        {QuestType::QUEST_PURCHASE_SKIN, [] { return std::make_unique<Quest_PurchaseSkin>("q", grelt::Id("endurance")); },
         [&] { bus_.publish(events::PirateSkinPurchased{grelt::Id("endurance")}); }, 1, 1, 1},
        {QuestType::QUEST_UPGRADE_SHIP_ONCE, [] { return std::make_unique<Quest_UpgradeShipOnce>("q"); },
         [&] { bus_.publish(events::ShipUpgraded{grelt::Id("endurance")}); }, 1, 1, 1},
        {QuestType::QUEST_UPGRADE_SHIP_5_STARS, [] { return std::make_unique<Quest_UpgradeShip5Stars>("q"); },
         [&] {
             // Level 99 in all four upgrades counts as the full five stars. The same event for an
             // untouched ship leaves the quest at 0, as NearMissesChangeNothing shows.
             state_->getShipUpgradeState(grelt::Id("endurance"))->m_upgradeLevels.assign(4, 99);
             bus_.publish(events::ShipUpgraded{grelt::Id("endurance")});
         },
         1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.type));
        // Missions won, experience and upgrades of one row must not reach the next. The counter is
        // cleared afterwards, so notices from making the game do not count either.
        newGame();
        progressNotices_ = 0;
        std::unique_ptr<Quest> quest = row.make();
        // The level quest alone starts at 1, because its progress is the player's level and a new
        // game begins at level 1.
        EXPECT_EQ(quest->getProgress(), row.type == QuestType::QUEST_PLAYER_REACH_LEVEL ? 1 : 0);
        row.publish();
        EXPECT_EQ(quest->getProgress(), row.progress);
        EXPECT_EQ(quest->getTarget(), row.target);
        EXPECT_EQ(progressNotices_, row.notices);
        // Destroyed quests hear nothing more.
        quest.reset();
        // If a destroyed quest were still subscribed, the second publish would call into freed
        // memory or raise the counter again.
        progressNotices_ = 0;
        row.publish();
        EXPECT_EQ(progressNotices_, 0);
    }
    // The five-star row publishes its event twice, the second time without a quest, yet the unlock
    // is recorded once.
    EXPECT_EQ(std::count(progress_.unlocks.begin(), progress_.unlocks.end(), grelt::Id("ACHIEVEMENT_MAX_OUT_SHIP")), 1);
}

TEST_F(QuestKindsTest, MissionListsCountDistinctMissionsAndEveryWinIsNoticed) {
    // The missions are kept as a set, so the repeated "flamy_1" counts once and the target is 2,
    // not 3.
    Quest_MissionComplete quest("q", {"flamy_1", "flamy_2", "flamy_1"});
    EXPECT_EQ(quest.getTarget(), 2);
    bus_.publish(won(1));
    // This win is not on the list: progress stays at 1, but a second notice goes out.
    bus_.publish(won(2));
    EXPECT_EQ(quest.getProgress(), 1);
    EXPECT_EQ(progressNotices_, 2);
    // A lost mission brings neither progress nor a notice, even though it is on the list.
    bus_.publish(events::MissionComplete{flamy(0), false});
    EXPECT_EQ(progressNotices_, 2);
    EXPECT_FALSE(quest.data["completed"].asBool());
    // The second distinct mission brings progress to the target of 2, and only then is the
    // "completed" flag set in the quest's data.
    bus_.publish(won(0));
    EXPECT_TRUE(quest.data["completed"].asBool());
    EXPECT_EQ(quest.getProgress(), 2);
}

TEST_F(QuestKindsTest, NearMissesChangeNothing) {
    // All six quests live on one bus, so every event below reaches them together and the single
    // counter covers them all.
    Quest_BuyShip listed("ship", {"three_slots"});
    Quest_BuyItem item("item", grelt::Id("gun"));
    Quest_SpendSoftCurrency spend("spend", 10);
    Quest_CollectPowerup anyPowerup("powerup", {}, 1);
    Quest_PlayerReachLevel level("level", 5);
    Quest_UpgradeShip5Stars stars("stars");
    bus_.publish(events::PlayerBoughtShip{grelt::Id("two_slots")});
    EXPECT_EQ(progressNotices_, 1) << "a ship off the list is still noticed";
    bus_.publish(events::ItemBought{grelt::Id("missile")});
    // Currency kind 1 is not the soft one, so these 5 do not count towards the target of 10.
    bus_.publish(events::SpentCurrency{5, static_cast<CurrencyKind>(1)});
    // An empty set matches no power-up here, whereas the ship quest in the table above has an
    // empty set and accepts the ship bought.
    bus_.publish(events::PlayerGetsPowerup{grelt::Entity(), {}, grelt::Id("gear_box")});
    // The level-up event is passed on as a notice only once the wanted level is reached; at level
    // 1 of 5 it is not.
    bus_.publish(events::SimpleEvent{1});
    bus_.publish(events::ShipUpgraded{grelt::Id("endurance")});
    // A ship the game does not know must be passed over without a count or a crash.
    bus_.publish(events::ShipUpgraded{grelt::Id("no_such_ship")});
    EXPECT_EQ(progressNotices_, 1);
    // The element type is spelled out because pointers to different quest classes do not deduce to
    // one list type. The level quest is left out, since its progress is never 0 here.
    for (const Quest* quest : std::initializer_list<const Quest*>{&listed, &item, &spend, &anyPowerup, &stars}) {
        EXPECT_EQ(quest->getProgress(), 0) << quest->id;
    }
    EXPECT_EQ(level.getProgress(), 1);
    EXPECT_FALSE(level.isComplete());
    // 250 experience makes level 3, and the quest shows it as its progress, still short of 5.
    state_->m_level->addExperience(250);
    EXPECT_EQ(level.getProgress(), 3);
}

TEST_F(QuestKindsTest, MissingDataReadsAsNoProgress) {
    Quest_MiningKG countable("c", 5);
    Quest_UnlockFreeHunt once("o");
    // An empty object takes away the keys that the constructors wrote. The flag quest still
    // answers a target of 1, so that number does not depend on its data.
    countable.data = Json::Value(Json::objectValue);
    once.data = Json::Value(Json::objectValue);
    EXPECT_EQ(countable.getProgress(), 0);
    EXPECT_EQ(once.getProgress(), 0);
    EXPECT_EQ(once.getTarget(), 1);
    // Counting starts from the missing value read as 0 and gives 0 + 2 = 2.
    countable.addCount(2);
    EXPECT_EQ(countable.getProgress(), 2);
}

// The kill kind reads the ship's tag and breed from the world the event names.
class QuestKillEnemyTest : public zorva::test::EngineTest {
protected:
    // The bus is put into services_ before the scope is made from it, and the scope must exist
    // before a test makes its quest.
    void SetUp() override {
        startEngine();
        services_.eventBus = &bus_;
        scope_ = std::make_unique<ScopedGameServices>(services_);
        notices_ = bus_.subscribe<events::SimpleEvent>([this](const events::SimpleEvent& e) {
            if (e.id == 40) ++progressNotices_;
        });
    }
    // Undoes SetUp in reverse: the subscription ends first, then the services, then the engine.
    // The quest is a local of the test body and is already gone by then.
    void TearDown() override {
        notices_.unsubscribe();
        scope_.reset();
        EngineTest::TearDown();
    }
    // Each condition can be left out on its own: without `enemy` the ship has no tag, and with a
    // null breed the "breed_id" value is never set.
    grelt::Entity ship(const char* breed, bool enemy) {
        const grelt::Entity entity = world().spawn();
        if (enemy) world().tags().add(entity, NPC_ENEMY_TAG);
        if (breed != nullptr) world().getProcessor<DataComponentProcessor>().setString(entity, grelt::Id("breed_id"), breed);
        return entity;
    }

    EventBus bus_;
    GameServices services_;
    std::unique_ptr<ScopedGameServices> scope_;
    EventBus::Subscription notices_;
    int progressNotices_ = 0;
};

TEST_F(QuestKillEnemyTest, OnlyPlayerKillsOfTaggedEnemiesOfTheBreedCount) {
    Quest_KillEnemy quest("q", "fighters", 3);
    struct Case {
        const char* breed;
        bool enemy;
        bool byPlayer;
        // The running total after this case, not what the case adds.
        std::int32_t count;
    };
    // Only the first and the last ship meet all three conditions. Those between lack the player's
    // hand, the enemy tag, the exact breed ("fighter" is no match for "fighters") or any breed, so
    // the total stays at 1.
    const Case cases[] = {{"fighters", true, true, 1},  {"fighters", true, false, 1}, {"fighters", false, true, 1},
                          {"fighter", true, true, 1},   {nullptr, true, true, 1},     {"fighters", true, true, 2}};
    int notices = 0;
    for (const Case& c : cases) {
        bus_.publish(events::NpcShipWillBeDestroyed{ship(c.breed, c.enemy), glm::vec3(0.0f), c.byPlayer, &world()});
        EXPECT_EQ(quest.getProgress(), c.count);
        // Progress rises by at most one a case, so the expected notices go up exactly when it
        // does, and a kill that does not count must send none.
        if (quest.getProgress() != notices) ++notices;
        EXPECT_EQ(progressNotices_, notices);
    }
}

} // namespace
} // namespace zorva::testing
