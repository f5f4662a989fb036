/*
 * Declares the concrete quests on top of three bases: QuestCountable for those that add up to a
 * number, QuestJustComplete for those finished by one event, and Quest itself where progress is
 * worked out another way. Handlers are public members that the constructors hand to the event bus
 * together with `this`, so a quest has to stay at its address while subscribed. Parameters live in
 * plain fields and are not part of the saved `data`, except in Quest_MissionComplete, which puts
 * its missions there.
 */
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/core/Id.h"
#include "game/app/EventBus.h"
#include "game/state/Quest.h"

namespace zorva {

namespace events {
// Declaring the events is enough here because handlers only name them in their signatures; the
// source file, which reads their fields, needs the full definitions.
struct EarnedCurrency;
struct ItemBought;
struct MiningMissionEnded;
struct MissionComplete;
struct NpcShipWillBeDestroyed;
struct PirateSkinPurchased;
struct PlayerBoughtShip;
struct PlayerGetsPowerup;
struct ShipUpgraded;
// Taken by value in some handlers below. A declaration may do that with an incomplete type, but
// defining or calling such a handler may not.
struct SimpleEvent;
struct SpentCurrency;
struct TraveledToLocation;
struct WeaponUpgraded;
} // namespace events

// The kinds of quest, one per QuestType value, each turning one game event
// into progress and telling the quest screens (SimpleEvent 40) when it
// counted. Constructors take the quest id and the parameters the factory
// read from the script. A kind keeps reacting after it is complete.

class Quest_KillEnemy final : public QuestCountable {
public:
    Quest_KillEnemy(std::string questId, std::string breed, std::int32_t target);
    void onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event);

    // Compared as exact text with the breed of the destroyed ship.
    std::string breedId;

private:
    // Declared after the fields the handler reads. Members are destroyed in reverse order, so the
    // subscription goes first, while breedId and the base's `data` still exist; keep it last when
    // adding fields.
    EventBus::Subscription m_subscription;
};

// Tracks which missions are left instead of a plain count, so one mission won twice advances it
// once. The target is the size of the set at construction, also kept in `data`.
class Quest_MissionComplete final : public Quest {
public:
    // The set is only read to fill `data`, so it is taken by reference and not kept.
    Quest_MissionComplete(std::string questId, const std::unordered_set<grelt::Id>& missions);
    std::int32_t getProgress() const override;
    std::int32_t getTarget() const override;
    void onMissionComplete(const events::MissionComplete& event);

private:
    EventBus::Subscription m_subscription;
};

class Quest_BuyItem final : public QuestJustComplete {
public:
    Quest_BuyItem(std::string questId, grelt::Id itemId);
    std::string getDescription() const override;
    void onItemBought(const events::ItemBought& event);

    // The one item that counts; its id also supplies the name shown in the description.
    grelt::Id item;

private:
    EventBus::Subscription m_subscription;
};

class Quest_SpendSoftCurrency final : public QuestCountable {
public:
    Quest_SpendSoftCurrency(std::string questId, std::int32_t target);
    void onCurrencySpent(const events::SpentCurrency& event);

private:
    EventBus::Subscription m_subscription;
};

// Follows money earned and not the balance, so spending does not lower its progress.
class Quest_EarnSoftCurrency final : public QuestCountable {
public:
    Quest_EarnSoftCurrency(std::string questId, std::int32_t target);
    std::string getDescription() const override;
    void onCurrencyEarned(const events::EarnedCurrency& event);

private:
    EventBus::Subscription m_subscription;
};

class Quest_BuyShip final : public QuestJustComplete {
public:
    Quest_BuyShip(std::string questId, std::unordered_set<grelt::Id> ships);
    void onPlayerBoughtShip(const events::PlayerBoughtShip& event);

    // Ships that count, any one of them being enough; empty means every ship does.
    std::unordered_set<grelt::Id> shipIds;

private:
    EventBus::Subscription m_subscription;
};

// Has no handler and no subscription, and so publishes nothing itself. Both progress and target
// are queries to the game state.
class Quest_CompleteLocation final : public Quest {
public:
    Quest_CompleteLocation(std::string questId, grelt::Id locationId);
    std::int32_t getProgress() const override;
    std::int32_t getTarget() const override;
    std::string getDescription() const override;

    // The location whose main missions are counted and whose name the description shows.
    grelt::Id location;
};

class Quest_TryMining final : public QuestJustComplete {
public:
    Quest_TryMining(std::string questId, grelt::Id locationId);
    std::string getDescription() const override;
    void onMiningEnded(const events::MiningMissionEnded& event);

    // Compared with the solar system visited last when a mining mission ends, as the handler does
    // not take a place from the event.
    grelt::Id location;

private:
    EventBus::Subscription m_subscription;
};

class Quest_MiningWithFullCargo final : public QuestCountable {
public:
    Quest_MiningWithFullCargo(std::string questId, std::int32_t target);
    std::string getDescription() const override;
    // By value, so the constructor subscribes it through the subscribeByValue helper and not with
    // the plain form.
    void onSimpleEvent(events::SimpleEvent event);

private:
    EventBus::Subscription m_subscription;
};

class Quest_CollectPowerup final : public QuestCountable {
public:
    Quest_CollectPowerup(std::string questId, std::unordered_set<grelt::Id> powerups, std::int32_t target);
    std::string getDescription() const override;
    void onPlayerGotPowerup(const events::PlayerGetsPowerup& event);

    // Each pickup of a listed item adds 1, repeats of the same item included.
    std::unordered_set<grelt::Id> powerupIds;

private:
    EventBus::Subscription m_subscription;
};

class Quest_TravelToLocation final : public QuestJustComplete {
public:
    Quest_TravelToLocation(std::string questId, grelt::Id locationId);
    void onTraveledToLocation(const events::TraveledToLocation& event);

    // Must equal the location in the travel event; being there already when the quest is made does
    // not count.
    grelt::Id location;

private:
    EventBus::Subscription m_subscription;
};

class Quest_UnlockFreeHunt final : public QuestJustComplete {
public:
    explicit Quest_UnlockFreeHunt(std::string questId);
    void onSimpleEvent(events::SimpleEvent event);

private:
    EventBus::Subscription m_subscription;
};

// Counts wins and not different missions, so winning the same main mission again adds 1 more,
// unlike Quest_MissionComplete.
class Quest_CompleteStoryMissions final : public QuestCountable {
public:
    Quest_CompleteStoryMissions(std::string questId, std::int32_t target);
    std::string getDescription() const override;
    void onMissionComplete(const events::MissionComplete& event);

private:
    EventBus::Subscription m_subscription;
};

class Quest_CompleteFreeHunt final : public QuestCountable {
public:
    Quest_CompleteFreeHunt(std::string questId, std::int32_t target);
    std::string getDescription() const override;
    void onMissionComplete(const events::MissionComplete& event);

private:
    EventBus::Subscription m_subscription;
};

// The target is in the unit of the mining event's count, which is added as it comes.
class Quest_MiningKG final : public QuestCountable {
public:
    Quest_MiningKG(std::string questId, std::int32_t target);
    std::string getDescription() const override;
    void onMiningMissionEnded(const events::MiningMissionEnded& event);

private:
    EventBus::Subscription m_subscription;
};

// Depends on the other daily quests: it looks at how many are active each time a quest is claimed,
// and holds no list of its own.
class Quest_CompleteAllDaily final : public QuestJustComplete {
public:
    explicit Quest_CompleteAllDaily(std::string questId);
    void onSimpleEvent(events::SimpleEvent event);

private:
    EventBus::Subscription m_subscription;
};

class Quest_PlayerReachLevel final : public Quest {
public:
    Quest_PlayerReachLevel(std::string questId, std::int32_t levelToReach);
    std::int32_t getProgress() const override;
    // The level is its own target, so progress is the player's level and not the levels gained
    // since the quest began.
    std::int32_t getTarget() const override { return level; }
    std::string getDescription() const override;
    void onSimpleEvent(events::SimpleEvent event);

    // Given by the script at construction and not saved; the description also turns it into a rank
    // name.
    std::int32_t level = 0;

private:
    EventBus::Subscription m_subscription;
};

class Quest_UpgradeWeaponOnce final : public QuestJustComplete {
public:
    explicit Quest_UpgradeWeaponOnce(std::string questId);
    void onWeaponUpgraded(const events::WeaponUpgraded& event);

private:
    EventBus::Subscription m_subscription;
};

class Quest_PurchaseSkin final : public QuestJustComplete {
public:
    Quest_PurchaseSkin(std::string questId, grelt::Id shipId);
    std::string getDescription() const override;
    // Overridden because the title does not come from the quest id here.
    std::string getTitle() const override;
    void onSkinPurchased(const events::PirateSkinPurchased& event);

    // Only a skin for this ship completes the quest.
    grelt::Id ship;

private:
    EventBus::Subscription m_subscription;
};

// Takes the first upgrade of any ship, whatever its kind or level; Quest_UpgradeShip5Stars listens
// to the same event but waits for a full upgrade.
class Quest_UpgradeShipOnce final : public QuestJustComplete {
public:
    explicit Quest_UpgradeShipOnce(std::string questId);
    void onShipUpgraded(const events::ShipUpgraded& event);

private:
    EventBus::Subscription m_subscription;
};

// Besides completing itself it unlocks an achievement, so that unlock depends on an instance of
// this quest being subscribed.
class Quest_UpgradeShip5Stars final : public QuestJustComplete {
public:
    explicit Quest_UpgradeShip5Stars(std::string questId);
    void onShipUpgraded(const events::ShipUpgraded& event);

private:
    EventBus::Subscription m_subscription;
};


} // namespace zorva
