#include "game/state/StateSnapshot.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "ProgressFixture.h"
#include "StateFixture.h"
#include "game/app/Events.h"
#include "game/state/DailyBonus.h"
#include "game/state/ExplorationState.h"
#include "game/state/NarrativeState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/PlayerStats.h"
#include "game/state/QuestManager.h"
#include "game/state/RateGameState.h"
#include "game/state/ShipUpgradeState.h"
#include "game/state/Transaction.h"
#include "game/state/Tutorial.h"
#include "tests/support/AllocationWatch.h"

namespace zorva::testing {
namespace {

// Put back, the state is exactly what it was when the snapshot was taken:
// its saved document, the flags never saved, the currency and the ids its
// document would leave out (a mission the game data does not know), and
// the save time the document was not written with.
TEST_F(StateFixture, ARestoredStateIsExactlyWhatItWas) {
    loadData();
    GameState& state = newGame();
    state.m_currency[0] = MakeCurrency(1234, CurrencyKind::SOFT);
    state.m_playerInventory->m_otherItems.addItem(grelt::Id("ore"), 3);
    state.m_newShipObtained = true;
    state.m_equipReminderCount = 2;
    state.m_completeMissions.insert(grelt::Id("a_mission_of_another_data_set"));
    const Json::Value before = savedDocument(state);
    state.m_saveMeta.saveTimeStr = "the last save";
    const PlayerInventory* inventory = state.m_playerInventory.get();
    StateSnapshot snapshot(state);
    EXPECT_EQ(state.m_saveMeta.saveTimeStr, "the last save") << "taking it writes nothing into the state";

    state.addCurrency(MakeCurrency(500, CurrencyKind::SOFT));
    state.m_playerInventory->removeOtherItem(grelt::Id("ore"), 3);
    state.m_playerInventory->addItem(grelt::Id("gun"), 1, true);
    state.m_level->addExperience(150);
    state.addShip(grelt::Id("two_slots"));
    state.m_newShipObtained = false;
    state.m_newShipCrafted = true;
    state.m_equipReminderCount = 0;
    state.m_completeMissions.clear();
    state.m_dailyBonus->m_claims.last = 1'773'100'801;
    state.m_saveMeta.saveTimeStr = "another";
    snapshot.restore(state);

    EXPECT_EQ(state.m_saveMeta.saveTimeStr, "the last save");
    EXPECT_EQ(savedDocument(state).toStyledString(), before.toStyledString());
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).amount, 1234);
    EXPECT_TRUE(state.m_newShipObtained);
    EXPECT_FALSE(state.m_newShipCrafted);
    EXPECT_EQ(state.m_equipReminderCount, 2);
    EXPECT_TRUE(state.isMissionComplete(grelt::Id("a_mission_of_another_data_set")));
    EXPECT_EQ(state.m_playerInventory->getEquipment().getItems().size(), 1u);
    EXPECT_EQ(state.m_playerInventory.get(), inventory) << "the inventory the windows read stays the same object";

    state.addCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    snapshot.restore(state);
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).amount, 1235) << "once only";
}

// Every value and every record of the state changed, the n-th way.
void changeEverything(GameState& s, int n) {
    const bool odd = n % 2 == 1;
    const grelt::Id location(odd ? "ss_quiet" : "ss_empty");
    s.m_saveMeta.lastMainMissionIdx = n;
    s.m_unlockedSolarSystems.insert(location);
    s.m_completeMissions.insert(grelt::Id(odd ? "flamy_1" : "flamy_2"));
    s.addShip(grelt::Id(odd ? "two_slots" : "three_slots"));
    s.setPlayerShip(grelt::Id(odd ? "two_slots" : "three_slots"));
    s.m_currency[0] = MakeCurrency(1000 * n, CurrencyKind::SOFT);
    s.m_maxEnergy = 100.0f + static_cast<float>(n);
    s.m_currentEnergy = 50.0f + static_cast<float>(n);
    s.m_lastVisitedSolarSystem = location;
    s.m_lastUnlockedLocation = location;
    s.m_graphicsQuality = odd ? 1 : 0;
    s.m_soundVolume = 10 * n;
    s.m_musicVolume = 20 * n;
    s.m_sensitivity = 0.125f * static_cast<float>(n);
    s.m_hudOpacity = 0.25f * static_cast<float>(n);
    s.m_freeHuntCounter = n;
    s.m_sendNotifications = !odd;
    s.m_tiltControls = odd;
    s.m_hasEverBeenCalibrated = odd;
    s.m_tiltCalibration = glm::vec3(0.125f * static_cast<float>(n));
    s.m_freehuntUnlocked = odd;
    s.m_itemIdsCounter = 100 * n;
    s.m_invertVertical = odd;
    s.m_autofire = odd;
    s.m_languageId = grelt::Id(odd ? "ru" : "de");
    s.m_newShipObtained = odd;
    s.m_equipReminderCount = n;

    s.m_playerInventory->m_otherItems.addItem(grelt::Id("ore"), n);
    s.m_tutorial->markStageCompleted(grelt::Id(odd ? "TUTORIAL_STAGE_SHOP" : "TUTORIAL_STAGE_INVENTORY"));
    s.m_level->addExperience(10 * n);
    s.m_narrativeState->m_hangarNarrative = grelt::Id(odd ? "dialogue_odd" : "dialogue_even");
    s.m_explorationState->add(grelt::Id("ss_flamy"), n);
    s.m_stats->m_killsByBreedId["breed"] += n;
    s.m_questManager->m_completedQuests.insert("quest_" + std::to_string(n));
    s.m_dailyBonus->m_claims.last = kSomeUtcMidnight + 1 + n * 86400;
    s.m_dailyBonus->m_claims.earlier = {kSomeUtcMidnight + 1 - n * 86400};
    s.m_rateGameState->shownCount = n;
    s.m_playerProgressState->miningCount = n;
}

// Putting the state back asks for no memory: with every allocation
// refused, a state whose every value and record the change made different
// comes back whole. Its records hear the bus again, once each: a gain after
// it is counted once by the statistics, which counted none of what the
// snapshot's copy heard while it waited.
TEST_F(StateFixture, PuttingTheStateBackAsksForNoMemory) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    loadData();
    GameState& state = newGame();
    changeEverything(state, 1);
    const Json::Value before = savedDocument(state);
    const std::uint64_t earned = state.m_stats->m_softCurrencyEarned;
    StateSnapshot snapshot(state);
    changeEverything(state, 2);
    state.addCurrency(MakeCurrency(100, CurrencyKind::SOFT));
    ASSERT_EQ(state.m_stats->m_softCurrencyEarned, earned + 100);

    ::test::AllocationWatch::failing = true;
    snapshot.restore(state);
    ::test::AllocationWatch::failing = false;
    EXPECT_EQ(savedDocument(state).toStyledString(), before.toStyledString());
    EXPECT_EQ(state.m_equipReminderCount, 1);

    state.addCurrency(MakeCurrency(7, CurrencyKind::SOFT));
    EXPECT_EQ(state.m_stats->m_softCurrencyEarned, earned + 7);
}

// A snapshot cut short by memory running out, at any of its allocations,
// leaves the state as it was and nothing of itself on the bus: what
// subscribes after it is awake, and a gain is counted once, by the state's
// own statistics.
TEST_F(StateFixture, ASnapshotThatCannotBeMadeLeavesNothingBehind) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    struct Probe {};
    loadData();
    GameState& state = newGame();
    changeEverything(state, 1);
    const Json::Value before = savedDocument(state);
    const std::size_t types = bus_.getRepository().getCollectionCount();
    const std::uint64_t earned = state.m_stats->m_softCurrencyEarned;
    int failed = 0;
    for (bool made = false; !made;) {
        ::test::AllocationWatch::grants = failed;
        try {
            StateSnapshot snapshot(state);
            made = true;
        } catch (const std::bad_alloc&) {
            ++failed;
        }
        ::test::AllocationWatch::grants = -1;
        SCOPED_TRACE(failed);
        ASSERT_EQ(savedDocument(state), before);
        ASSERT_EQ(bus_.getRepository().getCollectionCount(), types);
        int heard = 0;
        const EventBus::Subscription probe = bus_.subscribe<Probe>([&](const Probe&) { ++heard; });
        bus_.publish(Probe{});
        ASSERT_EQ(heard, 1);
    }
    EXPECT_GT(failed, 10) << "the snapshot is made of many allocations";
    state.addCurrency(MakeCurrency(1, CurrencyKind::SOFT));
    EXPECT_EQ(state.m_stats->m_softCurrencyEarned, earned + 1);
}

// From a state with every record and every saved value away from its
// defaults (each member of its document differs from a state as made), a
// transaction that changes every one of them and then refuses, or is cut
// short, leaves each exactly as it was, the flags never saved among them,
// and announces nothing. A refusal that changed no record leaves each the
// object it was.
TEST_F(StateFixture, ATransactionThatDoesNotEndDoneLeavesEveryRecordAsItWas) {
    loadData();
    test::RecordingGameFlow flow;
    services_.flow = &flow;
    GameState& state = newGame();
    changeEverything(state, 1);
    const Json::Value before = savedDocument(state);
    {
        GameState made;
        const Json::Value defaults = savedDocument(made);
        for (const std::string& name : defaults.getMemberNames()) {
            if (name != "ver") EXPECT_NE(before[name], defaults[name]) << name << " is as made: this test must change it";
        }
    }
    int heard = 0;
    const EventBus::Subscription earned = bus_.subscribe<events::EarnedCurrency>([&](const auto&) { ++heard; });
    const PlayerInventory* inventory = state.m_playerInventory.get();
    const auto changedWhole = [&] {
        changeEverything(state, 2);
        state.addCurrency(MakeCurrency(5, CurrencyKind::SOFT));
        const Json::Value during = savedDocument(state);
        for (const std::string& name : before.getMemberNames()) {
            if (name != "ver") EXPECT_NE(during[name], before[name]) << name << " was not changed";
        }
    };
    const auto expectAsItWas = [&](const char* ending) {
        SCOPED_TRACE(ending);
        const Json::Value after = savedDocument(state);
        for (const std::string& name : before.getMemberNames()) EXPECT_EQ(after[name], before[name]) << name;
        EXPECT_TRUE(state.m_newShipObtained);
        EXPECT_EQ(state.m_equipReminderCount, 1);
        EXPECT_EQ(state.m_playerInventory.get(), inventory);
        EXPECT_EQ(heard, 0) << "nothing is announced";
        EXPECT_EQ(flow.saves, 0) << "nothing is written";
    };

    EXPECT_EQ(Transaction::commit(state, [&] {
                  changedWhole();
                  return TransactionOutcome::NotOffered;
              }),
              TransactionOutcome::NotOffered);
    expectAsItWas("refused after the change");

    EXPECT_THROW(Transaction::commit(state,
                                     [&]() -> TransactionOutcome {
                                         changedWhole();
                                         throw std::bad_alloc();
                                     }),
                 std::bad_alloc);
    expectAsItWas("cut short");

    const QuestManager* quests = state.m_questManager.get();
    const PlayerStats* stats = state.m_stats.get();
    EXPECT_EQ(Transaction::commit(state, [&] {
                  state.m_currency[0].amount = 0;
                  return TransactionOutcome::NotAffordable;
              }),
              TransactionOutcome::NotAffordable);
    expectAsItWas("refused after a change of the currency alone");
    EXPECT_EQ(state.m_questManager.get(), quests);
    EXPECT_EQ(state.m_stats.get(), stats);
}

} // namespace
} // namespace zorva::testing
