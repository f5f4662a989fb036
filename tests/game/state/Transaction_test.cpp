#include "game/state/Transaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "ProgressFixture.h"
#include "StateFixture.h"
#include "engine/platform/Platform.h"
#include "game/app/Events.h"
#include "game/database/GameDatabase.h"
#include "game/state/DailyBonus.h"
#include "game/state/Fitting.h"
#include "game/state/MissionOutcome.h"
#include "game/state/PlayerInventory.h"
#include "game/state/Purchase.h"
#include "game/state/Reward.h"
#include "game/state/Sale.h"
#include "game/state/SavedGame.h"
#include "game/state/SaveGameCodec.h"
#include "game/state/PlayerStats.h"
#include "engine/core/TimeManager.h"
#include "game/app/EventLog.h"
#include "game/state/CloudSaveWrapper.h"
#include "os/CloudStore.h"
#include "os/Profile.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/SmallDisk.h"

namespace zorva::testing {
namespace {

namespace fs = std::filesystem;

const grelt::Id kOre("goods_ore_iron");
const grelt::Id kLootBox("loot_box_1");
const grelt::Id kSpareGun("gun");

// A new game holding 1,000 credits, five iron ore more and a spare gun with a
// slot free for it, on a day
// whose gift is due; the game's flow writes the record for real, as the
// game controller does, and the bus records every gain, spending and
// purchase announced.
class TransactionTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
        services_.flow = &flow_;
        flow_.onSave = [this] { flow_.writes = saveGame(*state_, CloudCopy::OnlyWhenStored); };
        clock_.now = kSomeUtcMidnight + 3600;
        startGame();
        std::string pattern = (fs::temp_directory_path() / "zorva-transaction-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        previousProfile_ = os::profileFolder();
    }
    void TearDown() override {
        os::setProfileFolder(previousProfile_);
        fs::remove_all(root_);
        StateFixture::TearDown();
    }

    GameState& startGame() {
        GameState& state = newGame();
        state.m_currency[0] = MakeCurrency(1000, CurrencyKind::SOFT);
        state.m_playerInventory->m_otherItems.addItem(kOre, 5);
        state.m_playerInventory->addItem(kSpareGun, 1, false);
        // The one slot free for the spare gun.
        PlayerInventory& owned = *state.m_playerInventory;
        owned.unequipItem(owned.getEquipment().getItems().front());
        return state;
    }

    const UniquePlayerItem* spareGun() const {
        for (const UniquePlayerItem& item : state_->m_playerInventory->m_uniqueItems) {
            if (item.m_name == kSpareGun) return &item;
        }
        return nullptr;
    }

    TestProgressServices clock_{services_};
    test::RecordingGameFlow flow_;
    std::vector<std::string> heard_;
    EventBus::Subscription earned_ =
        bus_.subscribe<events::EarnedCurrency>([this](const auto& e) { heard_.push_back("earned " + std::to_string(e.amount)); });
    EventBus::Subscription spent_ =
        bus_.subscribe<events::SpentCurrency>([this](const auto& e) { heard_.push_back("spent " + std::to_string(e.amount)); });
    EventBus::Subscription bought_ = bus_.subscribe<events::ItemBought>([this](const auto&) { heard_.push_back("item"); });
    fs::path root_;
    fs::path previousProfile_;
};

// The check a window makes before it asks the store for money, which no
// later refusal gives back: a game that could not be written with a
// transaction's room to spare (a record near the largest a save may be, a
// number no save can hold) is not offered one, and says why.
TEST_F(TransactionTest, AGameWithoutRoomForATransactionIsNotOfferedOne) {
    GameState& state = *state_;
    EXPECT_TRUE(Transaction::canSave(state));
    const std::size_t size = compactText(state.toJson()).size();
    state.m_stats->m_killsByBreedId[std::string(savegame::kMaxDocumentBytes - size - Transaction::kSaveRoom / 2, 'x')] = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Transaction::canSave(state));
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("the game cannot be saved with more in it"), std::string::npos) << printed;
    state.m_stats->m_killsByBreedId.clear();
    ASSERT_TRUE(Transaction::canSave(state));
    state.m_currentEnergy = std::numeric_limits<float>::infinity();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Transaction::canSave(state));
    printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("m_currentEnergy is not a finite number"), std::string::npos) << printed;
}

// On a disk that is full for real: the iron ore sold, the day's gift, a
// loot box bought and the spare gun fitted each try to write their record,
// cannot, and are taken back whole: nothing announced, the state exactly as
// it was. Once there is room again, the next save writes that state,
// without any of them.
TEST_F(TransactionTest, OnAFullDiskNothingIsMadeAndTheNextSaveWritesTheStateWithoutIt) {
    const fs::path mountPoint = root_ / "small";
    fs::create_directories(mountPoint);
    int status = -1;
    const std::string said = test::inChildSaying(
        [&]() -> std::string {
            if (std::string why = test::mountSmallDisk(mountPoint, "256k"); !why.empty()) return why;
            os::setProfileFolder(mountPoint);
            GameState& state = *state_;
            if (!saveGame(state)) return "the game as it was could not be saved to begin with";
            const Json::Value before = savedDocument(state);
            const std::int32_t ore = state.m_playerInventory->m_otherItems.getItemCount(kOre);
            std::vector<fs::path> fillers;
            std::string problems;
            // Full to the last byte before each try: what a failed write
            // let go of is taken again.
            const auto fill = [&] {
                const fs::path filler =
                    test::leaveRoom(mountPoint, 0, ("filler" + std::to_string(fillers.size())).c_str());
                if (!filler.empty()) fillers.push_back(filler);
            };
            fill();
            if (fillers.empty()) return "the disk could not be filled";
            const auto refused = [&](const char* name, TransactionOutcome outcome) {
                if (outcome != TransactionOutcome::NotSaved) problems += std::string(name) + ": not refused\n";
                if (savedDocument(state) != before) problems += std::string(name) + ": the state changed\n";
                if (!heard_.empty()) problems += std::string(name) + ": announced " + heard_.front() + "\n";
                heard_.clear();
            };
            refused("the ore sale", Sale::goods(state, kOre, ore));
            fill();
            DailyBonusResult gift;
            refused("the gift", Reward::dailyGift(state, gift));
            fill();
            refused("a loot box", Purchase::goods(state, kLootBox, 1));
            fill();
            refused("the spare gun fitted", Fitting::equip(state, *spareGun()));
            if (!grelt::platform::lastSaveFailure() ||
                grelt::platform::lastSaveFailure()->find("No space left on device") == std::string::npos) {
                problems += "the failure was not the full disk's\n";
            }

            for (const fs::path& filler : fillers) fs::remove(filler);
            if (!flow_.saveGame()) problems += "the save with room again failed\n";
            const std::unique_ptr<GameState> written = loadGameState(kSaveGameKey);
            if (written == nullptr) return problems + "nothing written";
            if (savedDocument(*written) != before) problems += "the record is not the state as it was\n";
            if (written->getCurrency(CurrencyKind::SOFT).amount != 1000) problems += "the credits changed\n";
            if (written->m_playerInventory->m_otherItems.getItemCount(kOre) != ore) problems += "the ore changed\n";
            if (!state.m_dailyBonus->isAvailable()) problems += "the gift is no longer due\n";
            return problems;
        },
        status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    if (said.rfind("skip: ", 0) == 0) GTEST_SKIP() << "no memory file system to fill: " << said;
    EXPECT_EQ(said, "");
}

// Memory runs out right after the record is written: in the event log's
// "save" line (its listener), or in the automatic cloud copy that follows.
// The save is told as written, the purchase is made, announced and kept,
// in memory and on disk alike, and what failed after the write says so on
// its own.
TEST_F(TransactionTest, MemoryRunningOutAfterTheRecordIsWrittenTakesNothingBack) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    os::setProfileFolder(root_);
    grelt::TimeManager results;
    CloudSave cloud(root_ / "cloud", results);
    CloudSaveWrapper queue(cloud);
    services_.cloudSaves = &queue;
    std::ostringstream lines;
    zorva::EventLog log(lines);
    services_.eventLog = &log;
    // Nothing goes to the cloud before the first main mission.
    state_->m_saveMeta.lastMissionId = grelt::Id("flamy_1");
    const std::int64_t price = 100;
    flow_.onSave = [this] {
        flow_.writes = saveGame(*state_, CloudCopy::OnlyWhenStored);
        ::test::AllocationWatch::failing = false;
    };
    struct Case {
        const char* name;
        std::function<void()> onSaveLine;
        const char* told;
        bool cloudCopy;
    };
    const Case cases[] = {
        {"the cloud copy", [] { ::test::AllocationWatch::failing = true; },
         "this save's automatic cloud copy is not queued: out of memory", false},
        {"the event log's line", [] { throw std::bad_alloc(); }, "the event log misses this save's line: out of memory",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t credits = state_->getCurrency(CurrencyKind::SOFT).amount;
        const std::int32_t boxes = state_->m_playerInventory->m_otherItems.getItemCount(kLootBox);
        heard_.clear();
        log.setListener([&](std::string_view line) {
            if (line.starts_with("save ")) c.onSaveLine();
        });
        ::testing::internal::CaptureStderr();
        const TransactionOutcome outcome = Purchase::goods(*state_, kLootBox, 1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        log.setListener(nullptr);
        EXPECT_EQ(outcome, TransactionOutcome::Done);
        EXPECT_TRUE(flow_.writes) << "the save is told as written";
        EXPECT_NE(said.find(c.told), std::string::npos) << said;
        EXPECT_EQ(said.find("the game is not saved"), std::string::npos) << said;
        EXPECT_EQ(heard_, (std::vector<std::string>{"spent " + std::to_string(price), "item"}));
        EXPECT_EQ(state_->getCurrency(CurrencyKind::SOFT).amount, credits - price);
        EXPECT_EQ(state_->m_playerInventory->m_otherItems.getItemCount(kLootBox), boxes + 1);
        const std::unique_ptr<GameState> written = loadGameState(kSaveGameKey);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->getCurrency(CurrencyKind::SOFT).amount, credits - price);
        EXPECT_EQ(written->m_playerInventory->m_otherItems.getItemCount(kLootBox), boxes + 1);
        queue.update();
        const std::vector<std::uint8_t> copied =
            os::CloudStore(root_ / "cloud").dataForKey(CloudSaveWrapper::autoSaveKey()).value_or(std::vector<std::uint8_t>{});
        EXPECT_EQ(!copied.empty(), c.cloudCopy);
    }
    services_.eventLog = nullptr;
    services_.cloudSaves = nullptr;
}

// What a transaction announces waits until its record is written, and
// goes out in the order it was published; what the announcements made (a
// quest, the statistics) is written after them.
TEST_F(TransactionTest, WhatAChangeAnnouncesWaitsForItsRecord) {
    std::vector<std::string> order;
    flow_.onSave = [&] {
        order.push_back("save");
        flow_.writes = true;
    };
    EventBus::Subscription spent =
        bus_.subscribe<events::SpentCurrency>([&](const auto&) { order.push_back("spent"); });
    EventBus::Subscription bought = bus_.subscribe<events::ItemBought>([&](const auto&) { order.push_back("item"); });
    EXPECT_EQ(Purchase::goods(*state_, kLootBox, 2), TransactionOutcome::Done);
    EXPECT_EQ(order, (std::vector<std::string>{"save", "spent", "item", "save"}));
    order.clear();
    EXPECT_EQ(Purchase::goods(*state_, kLootBox, 1'000'000), TransactionOutcome::NotAffordable);
    EXPECT_TRUE(order.empty()) << "a refusal writes and announces nothing";
}

// Memory running out at each allocation of a change in turn, the 1st, the
// 2nd, the 3rd and on to the last: for a moment (only that one refused) or
// for good (that one and every one after it). Whatever it cut short, the
// state and the record on disk hold each part of the change whole or not
// at all: what the change itself made (the credits, the goods, the
// mission, the gift's day) is all as before or all as after, and the
// statistics and the quests, which only hear of it, each as before or as
// after. Asked again with memory, as the game asks (the level applies its
// outcome again as it goes, the player taps the gift again, or the shop's
// buy when the purchase was not made), the change is paid exactly once,
// and the next save has it on disk.
TEST_F(TransactionTest, MemoryRunningOutAtAnyAllocationOfAChangePaysItOnceAndNeverHalf) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    os::setProfileFolder(root_);
    MissionResult won;
    won.won = true;
    won.soft = 750;
    won.xp = 120;
    won.loot.addItem(kOre, 3);
    const std::shared_ptr<const MissionDescription> mission = database().findMission(grelt::Id("flamy_1"));
    ASSERT_NE(mission, nullptr);
    // Each change makes its first try, then is asked again as the game
    // asks it: the try answers whether it will be.
    struct Change {
        const char* name;
        std::function<std::function<bool()>(GameState&)> tries;
    };
    const Change changes[] = {
        {"a won mission",
         [&](GameState& state) {
             auto outcome = std::make_shared<MissionOutcome>(mission, won);
             return [outcome, &state] {
                 outcome->apply(state);
                 return true;
             };
         }},
        {"the daily gift",
         [](GameState& state) {
             return [&state] {
                 DailyBonusResult gift;
                 Reward::dailyGift(state, gift);
                 return true;
             };
         }},
        {"a shop purchase",
         [](GameState& state) {
             return [&state] { return Purchase::goods(state, kLootBox, 2) != TransactionOutcome::Done; };
         }},
    };
    const auto readBytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // What only hears of a change, and may miss it once its record is
    // written.
    const auto hearsOfIt = [](const std::string& key) { return key == "m_stats" || key == "m_questManager"; };
    const auto onDisk = [] {
        const std::unique_ptr<GameState> written = loadGameState(kSaveGameKey);
        return written != nullptr ? savedDocument(*written) : Json::Value();
    };
    // Each member as before or as after, those the change made all on the
    // same side; empty when so.
    const auto between = [&](const Json::Value& document, const Json::Value& before, const Json::Value& after) {
        std::string problems;
        int sideOfTheChange = 0;  // -1 before, 1 after
        for (const std::string& key : after.getMemberNames()) {
            if (document[key] == after[key] && document[key] == before[key]) continue;
            const int side = document[key] == before[key] ? -1 : document[key] == after[key] ? 1 : 0;
            if (side == 0) {
                problems += key + " is neither as before nor as after\n";
            } else if (!hearsOfIt(key)) {
                if (sideOfTheChange != 0 && side != sideOfTheChange) problems += key + " is on the other side\n";
                sideOfTheChange = side;
            }
        }
        return problems;
    };

    ::testing::internal::CaptureStderr();
    for (const Change& change : changes) {
        // Made once with all the memory it asks for: what it makes.
        GameState& clean = startGame();
        ASSERT_TRUE(saveGame(clean));
        // Every run starts from this record, put back as it was written.
        const fs::path file = grelt::platform::recordFile(kSaveGameKey);
        const std::string record = readBytes(file);
        const Json::Value before = savedDocument(clean);
        change.tries(clean)();
        const Json::Value after = savedDocument(clean);
        ASSERT_NE(after, before) << change.name;
        const std::int64_t paid = after["m_softCurrency"].asInt64();

        for (const bool forGood : {false, true}) {
            for (int granted = 0;; ++granted) {
                SCOPED_TRACE(std::string(change.name) + (forGood ? ", for good" : ", for a moment") +
                             ", allocation " + std::to_string(granted + 1) + " refused");
                GameState& state = startGame();
                std::ofstream(file, std::ios::binary | std::ios::trunc) << record;
                const std::function<bool()> ask = change.tries(state);
                bool again = true;
                ::test::AllocationWatch::refused = 0;
                ::test::AllocationWatch::refusals = forGood ? -1 : 1;
                ::test::AllocationWatch::grants = granted;
                try {
                    again = ask();
                } catch (const std::bad_alloc&) {
                }
                ::test::AllocationWatch::grants = -1;
                ::test::AllocationWatch::refusals = -1;
                const bool cutShort = ::test::AllocationWatch::refused != 0;

                ASSERT_EQ(between(savedDocument(state), before, after), "");
                ASSERT_EQ(between(onDisk(), before, after), "") << "on disk";
                if (again) ask();
                const Json::Value made = savedDocument(state);
                for (const std::string& key : after.getMemberNames()) {
                    if (hearsOfIt(key)) continue;
                    ASSERT_EQ(made[key].toStyledString(), after[key].toStyledString()) << key << " once asked again";
                }
                ASSERT_EQ(between(made, before, after), "");
                ASSERT_EQ(state.getCurrency(CurrencyKind::SOFT).amount, paid) << "paid once";
                // A win whose save failed goes with the next one, which the
                // scene that follows makes.
                ASSERT_EQ(between(onDisk(), before, after), "") << "on disk";
                ASSERT_TRUE(flow_.saveGame());
                const Json::Value written = onDisk();
                for (const std::string& key : after.getMemberNames()) {
                    if (hearsOfIt(key)) continue;
                    ASSERT_EQ(written[key].toStyledString(), after[key].toStyledString()) << key << " on disk, saved again";
                }
                if (!cutShort) break;
            }
        }
    }
    ::testing::internal::GetCapturedStderr();
}

} // namespace
} // namespace zorva::testing
