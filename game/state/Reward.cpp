/*
 * Gives the player rewards, each as one transaction on the game state. Whatever can be refused
 * cheaply is tested first and answered with NotOffered. The lambda handed to Transaction::commit
 * then makes the change and gives the final answer, so marking a reward as taken and paying it
 * belong to the same step. The ship offer goes through Transaction::grant instead and returns no
 * outcome.
 */
#include "game/state/Reward.h"

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/Inventory.h"
#include "game/state/DailyBonus.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Purchase.h"
#include "game/state/QuestManager.h"
#include "game/state/RateGameState.h"

namespace zorva {

TransactionOutcome Reward::dailyGift(GameState& state, DailyBonusResult& result) {
    DailyBonus* bonus = state.m_dailyBonus.get();
    if (bonus == nullptr) return TransactionOutcome::NotOffered;
    // Looked at first, as the hangar does: a claim ahead of the server's
    // time is settled whatever becomes of this one.
    bonus->isAvailable();
    return Transaction::commit(state, [&] {
        // A claim that is not due changes nothing: only its answer is kept.
        result = bonus->claim();
        // Leaving here keeps `result` filled, so the caller can tell why nothing was given.
        if (result.status != DailyBonusResult::GRANTED) return TransactionOutcome::NotOffered;
        if (result.currency.amount > 0) state.addCurrency(MakeCurrency(result.currency.amount, CurrencyKind::SOFT));
        // The currency and the loot are independent: a gift with an amount of 0 still gives its
        // items, and one without an item still pays its currency.
        if (!result.item.empty() && result.itemCount > 0 && state.m_playerInventory != nullptr) {
            Inventory items;
            items.addItem(result.item, result.itemCount);
            state.m_playerInventory->addOtherItems(items);
        }
        return TransactionOutcome::Done;
    });
}

// claimQuest pays into the game state held by services(), so `state` has to be that same object
// for the transaction to cover the payment.
TransactionOutcome Reward::quest(GameState& state, const std::string& id, QuestReward& reward) {
    QuestManager* quests = state.m_questManager.get();
    if (quests == nullptr) return TransactionOutcome::NotOffered;
    return Transaction::commit(state, [&] {
        // The manager refuses, changing nothing, a quest that is not there
        // to claim.
        return quests->claimQuest(id, reward) ? TransactionOutcome::Done : TransactionOutcome::NotOffered;
    });
}

TransactionOutcome Reward::ratedTheGame(GameState& state, const GameCurrency& reward) {
    RateGameState* rate = state.m_rateGameState.get();
    // Once `rated` is set, a second request stops here and pays nothing.
    if (rate == nullptr || rate->rated) return TransactionOutcome::NotOffered;
    return Transaction::commit(state, [&] {
        rate->rated = true;
        state.addCurrency(reward);
        return TransactionOutcome::Done;
    });
}

TransactionOutcome Reward::currencyPack(GameState& state, const GameCurrency& credits) {
    // Only a positive amount of soft currency passes; any other kind is refused, whatever its
    // amount.
    if (credits.amount <= 0 || credits.kind != CurrencyKind::SOFT) return TransactionOutcome::NotOffered;
    return Transaction::commit(state, [&] {
        state.addCurrency(credits);
        return TransactionOutcome::Done;
    });
}

void Reward::paidShipOffer(GameState& state, const ShipOfferGift& gift) {
    Transaction::grant(state, [&] {
        if (gift.exclusive && state.m_playerProgressState != nullptr) {
            state.m_playerProgressState->playerPurchasedExclusiveShip = true;
        }
        if (gift.soft > 0) state.addCurrency(MakeCurrency(gift.soft, CurrencyKind::SOFT));
        if (!gift.item.empty() && state.m_playerInventory != nullptr) {
            state.m_playerInventory->addItem(gift.item, 1, true);
            const GameDatabase* database = services().database;
            const GoodsCatalog* goods = database != nullptr ? database->getGoodsCatalog() : nullptr;
            const ShopItemInfo* item = goods != nullptr ? goods->find(gift.item) : nullptr;
            // The reminder flag is raised only for goods the catalog marks as equippable. With no
            // database, no catalog or no entry for the item, the item is still given and the flag
            // stays as it was.
            if (item != nullptr && (item->flags & static_cast<std::int32_t>(ItemFlag::EQUIPPABLE)) != 0) {
                state.m_itemBoughtSinceReminder = true;
            }
        }
        Purchase::giveShip(state, gift.ship);
        // Both events follow the changes, so the ship and the item are already in the state when
        // they are announced.
        publish(events::PlayerCraftedShip{gift.ship});
        if (!gift.item.empty()) publish(events::ItemBought{gift.item});
    });
    Purchase::unlockCraftAchievement(gift.ship);
}

} // namespace zorva
