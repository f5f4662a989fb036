#include "game/state/Reward.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProgressFixture.h"
#include "StateFixture.h"
#include "game/app/Events.h"
#include "game/state/DailyBonus.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Quest.h"
#include "game/state/QuestManager.h"
#include "game/state/RateGameState.h"
#include "tests/support/RecordingGameFlow.h"

namespace zorva::testing {
namespace {

const grelt::Id kGiftBoxes("loot_box_1");
const grelt::Id kOfferedShip("three_slots");
const grelt::Id kBonusMissile("missile");

// One story quest, "done", every one of whose kind a SimpleEvent 38
// completes, paying 500 credits.
constexpr const char* kClaimedQuestScript = R"(
function GetQuestData(id) {
    return { id = id, type = 11, data = {}, reward = { type = 0, data = zorva.MakeCurrency(500, CurrencyKind.SOFT) } };
}
g_questsSeq <- { done = [] };
g_dailyQuests <- [];
)";

// Every reward of the hangar against a new game holding 1,000 credits, on
// a day whose gift is due, with the quest complete and the review prompt
// not answered; the game's flow counts the saves and the bus records the
// gains and announcements, in order with the saves.
class RewardTest : public StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData(kClaimedQuestScript);
        services_.flow = &flow_;
        flow_.onSave = [this] { heard_.push_back("save"); };
        clock_.now = kSomeUtcMidnight + 3600;
    }

    GameState& startGame() {
        GameState& state = newGame();
        state.m_currency[0] = MakeCurrency(1000, CurrencyKind::SOFT);
        bus_.publish(events::SimpleEvent{38});
        heard_.clear();
        flow_.saves = 0;
        return state;
    }

    TestProgressServices clock_{services_};
    test::RecordingGameFlow flow_;
    std::vector<std::string> heard_;
    EventBus::Subscription earned_ =
        bus_.subscribe<events::EarnedCurrency>([this](const auto& e) { heard_.push_back("earned " + std::to_string(e.amount)); });
    EventBus::Subscription crafted_ =
        bus_.subscribe<events::PlayerCraftedShip>([this](const auto&) { heard_.push_back("ship"); });
    EventBus::Subscription bought_ = bus_.subscribe<events::ItemBought>([this](const auto&) { heard_.push_back("item"); });
};

// What a reward gives: its credits and loot giftBoxesHeld, as its answer says.
struct RewardGiven {
    std::int64_t soft = 0;
    std::int32_t giftBoxesHeld = 0;
};

struct DueReward {
    const char* name;
    // Takes the reward; `given` receives what its answer says it gave.
    std::function<TransactionOutcome(GameState&, RewardGiven& given)> take;
    // Whether it is still there to take.
    std::function<bool(GameState&)> due;
};

std::vector<DueReward> dueRewards() {
    return {
        {"daily gift",
         [](GameState& s, RewardGiven& given) {
             DailyBonusResult result;
             const TransactionOutcome outcome = Reward::dailyGift(s, result);
             given = {result.currency.amount, result.item == kGiftBoxes ? result.itemCount : 0};
             return outcome;
         },
         [](GameState& s) { return s.m_dailyBonus->isAvailable(); }},
        {"quest",
         [](GameState& s, RewardGiven& given) {
             QuestReward reward;
             const TransactionOutcome outcome = Reward::quest(s, "done", reward);
             given = {reward.type == QuestRewardType::CURRENCY ? reward.currency.amount : 0, 0};
             return outcome;
         },
         [](GameState& s) { return s.m_questManager->findQuest("done") != nullptr; }},
        {"rating",
         [](GameState& s, RewardGiven& given) {
             given = {5000, 0};
             return Reward::ratedTheGame(s, MakeCurrency(5000, CurrencyKind::SOFT));
         },
         [](GameState& s) { return !s.m_rateGameState->rated; }},
    };
}

std::int32_t giftBoxesHeld(const GameState& state) { return state.m_playerInventory->m_otherItems.getItemCount(kGiftBoxes); }

TEST_F(RewardTest, ARewardIsTakenOnceGivesExactlyWhatItSaysWrittenBeforeItIsAnnounced) {
    for (const DueReward& reward : dueRewards()) {
        SCOPED_TRACE(reward.name);
        GameState& state = startGame();
        ASSERT_TRUE(reward.due(state));
        const std::int32_t boxesBefore = giftBoxesHeld(state);
        RewardGiven given;
        EXPECT_EQ(reward.take(state, given), TransactionOutcome::Done);
        EXPECT_GT(given.soft, 0);
        EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 1000 + given.soft);
        EXPECT_EQ(giftBoxesHeld(state), boxesBefore + given.giftBoxesHeld);
        EXPECT_EQ(heard_, (std::vector<std::string>{"save", "earned " + std::to_string(given.soft), "save"}));
        EXPECT_EQ(flow_.saves, 2);
        EXPECT_FALSE(reward.due(state));

        // Taken: asking again gives nothing and saves nothing.
        const Json::Value after = savedDocument(state);
        RewardGiven again;
        EXPECT_EQ(reward.take(state, again), TransactionOutcome::NotOffered);
        EXPECT_EQ(savedDocument(state), after);
        EXPECT_EQ(flow_.saves, 2);
    }
}

// As a purchase is (APurchaseWhoseRecordCannotBeWrittenIsTakenBackWhole): a
// reward whose record cannot be written is neither given nor marked taken,
// and stays there to take.
TEST_F(RewardTest, ARewardWhoseRecordCannotBeWrittenIsTakenBackWholeAndStaysDue) {
    for (const DueReward& reward : dueRewards()) {
        SCOPED_TRACE(reward.name);
        GameState& state = startGame();
        RewardGiven given;
        expectRefusedWhole(state, flow_, [&] { return reward.take(state, given); });
        EXPECT_TRUE(reward.due(state));
        EXPECT_EQ(heard_, std::vector<std::string>{"save"}) << "the write tried, nothing announced";
    }
}

// A currency pack the store sold: its credits, written before they are
// announced; taken back when they cannot be written.
TEST_F(RewardTest, ACurrencyPacksCreditsAreGivenOnlyWithTheirRecord) {
    GameState& state = startGame();
    expectRefusedWhole(state, flow_, [&] { return Reward::currencyPack(state, MakeCurrency(2500, CurrencyKind::SOFT)); });
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 1000);
    heard_.clear();
    EXPECT_EQ(Reward::currencyPack(state, MakeCurrency(2500, CurrencyKind::SOFT)), TransactionOutcome::Done);
    EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 3500);
    EXPECT_EQ(heard_, (std::vector<std::string>{"save", "earned 2500", "save"}));
    EXPECT_EQ(Reward::currencyPack(state, GameCurrency{}), TransactionOutcome::NotOffered) << "no pack";
}

// The store has taken the money: the offer's gift is given whether or not
// its record can be written (the save then tells its own failure), the ship
// announced before the bonus item, both before the one save.
TEST_F(RewardTest, APaidShipOfferIsGivenWholeEvenWhereTheGameCouldNotSaveIt) {
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room to save" : "no room to save");
        GameState& state = startGame();
        flow_.writes = room;
        flow_.toldSaves = 0;
        Reward::paidShipOffer(state, {kOfferedShip, 10000, kBonusMissile, true});
        flow_.writes = true;
        EXPECT_EQ(flow_.toldSaves, 1) << "a failed save is told as every one is";
        EXPECT_TRUE(state.hasShip(kOfferedShip));
        EXPECT_EQ(state.getPlayerShip(), kOfferedShip);
        EXPECT_TRUE(state.m_newShipObtained);
        EXPECT_FALSE(state.m_newShipCrafted) << "paid for, not crafted";
        EXPECT_EQ(state.getCurrency(CurrencyKind::SOFT).getAmount(), 11000);
        int missiles = 0;
        for (const UniquePlayerItem& item : state.m_playerInventory->m_uniqueItems) missiles += item.m_name == kBonusMissile;
        for (const UniquePlayerItem& item : state.m_playerInventory->getEquipment().getItems()) {
            missiles += item.m_name == kBonusMissile;
        }
        EXPECT_EQ(missiles, 1);
        EXPECT_TRUE(state.m_playerProgressState->playerPurchasedExclusiveShip);
        EXPECT_EQ(heard_, (std::vector<std::string>{"earned 10000", "ship", "item", "save"}));
        EXPECT_EQ(flow_.saves, 1);
    }
}

} // namespace
} // namespace zorva::testing
