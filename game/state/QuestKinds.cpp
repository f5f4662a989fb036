/*
 * Turns game events into quest progress. Each constructor stores its parameters and, except in
 * Quest_CompleteLocation, subscribes its handler as the last step, when the fields the handler
 * reads are ready. A handler first drops events that do not concern its quest, then records the
 * rest in `data` through addCount(), markDone() or a direct write, and publishes progress after
 * that, so that listeners read the new value. Quest_CompleteLocation and Quest_PlayerReachLevel
 * record nothing: they ask GameState whenever their progress is read.
 */
#include "game/state/QuestKinds.h"

#include <algorithm>
#include <initializer_list>

#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/database/LanguageText.h"
#include "game/database/MissionDescription.h"
#include "game/state/GameState.h"
#include "game/state/PlayerLevel.h"
#include "game/state/ShipFacts.h"
#include "game/state/ProgressServices.h"
#include "game/state/QuestManager.h"
#include "game/state/SerializationUtils.h"
#include "game/state/ShipUpgradeState.h"

namespace zorva {

namespace {

using namespace events::simple_event;

// Serves the handlers that take SimpleEvent by value, whose signature differs from the reference
// the bus delivers. The lambda holds the bare quest pointer, so it must not be called once the
// quest is gone; callers keep the returned subscription in the quest itself.
template <class Kind>
EventBus::Subscription subscribeByValue(Kind* quest, void (Kind::*handler)(events::SimpleEvent)) {
    return subscribe<events::SimpleEvent>([quest, handler](const events::SimpleEvent& e) { (quest->*handler)(e); });
}

// The language text of the key used as a format (formatText).
std::string formatText(const char* key, std::initializer_list<std::string> arguments) {
    // The qualifier is needed: inside this unnamed namespace the plain name would find this
    // helper, which takes a key and not a finished text.
    return zorva::formatText(guiText(grelt::Id::hash(key)), arguments);
}

// The id itself is the language key, with no suffix added, unlike the "_title" key of
// Quest::getTitle().
std::string nameOf(grelt::Id id) {
    return guiText(id.getId());
}

// Can be null, so each caller checks the result before using it.
GameState* gameState() {
    return services().gameState;
}

} // namespace

Quest_KillEnemy::Quest_KillEnemy(std::string questId, std::string breed, std::int32_t target)
    : QuestCountable(std::move(questId), target), breedId(std::move(breed)) {
    m_subscription = subscribe(this, &Quest_KillEnemy::onNpcShipWillBeDestroyed);
}

Quest_MissionComplete::Quest_MissionComplete(std::string questId, const std::unordered_set<grelt::Id>& missions)
    : Quest(std::move(questId)) {
    // The mission ids go straight into `data` and no member keeps them, so what is left to win is
    // saved along with the quest.
    utils::writeIdSet(data, "missions", missions);
    data["completed"] = false;
    // The target has to be stored apart because "missions" shrinks with each win. With three
    // missions it stays 3, and after one win two ids are left, giving progress 3 - 2 = 1.
    data["initialSize"] = static_cast<std::int32_t>(missions.size());
    m_subscription = subscribe(this, &Quest_MissionComplete::onMissionComplete);
}

Quest_BuyItem::Quest_BuyItem(std::string questId, grelt::Id itemId)
    : QuestJustComplete(std::move(questId)), item(itemId) {
    m_subscription = subscribe(this, &Quest_BuyItem::onItemBought);
}

Quest_SpendSoftCurrency::Quest_SpendSoftCurrency(std::string questId, std::int32_t target)
    : QuestCountable(std::move(questId), target) {
    m_subscription = subscribe(this, &Quest_SpendSoftCurrency::onCurrencySpent);
}

Quest_EarnSoftCurrency::Quest_EarnSoftCurrency(std::string questId, std::int32_t target)
    : QuestCountable(std::move(questId), target) {
    m_subscription = subscribe(this, &Quest_EarnSoftCurrency::onCurrencyEarned);
}

Quest_BuyShip::Quest_BuyShip(std::string questId, std::unordered_set<grelt::Id> ships)
    : QuestJustComplete(std::move(questId)), shipIds(std::move(ships)) {
    m_subscription = subscribe(this, &Quest_BuyShip::onPlayerBoughtShip);
}

// No subscription is made here: progress and target are both read from the game state on demand,
// so there is no event to count.
Quest_CompleteLocation::Quest_CompleteLocation(std::string questId, grelt::Id locationId)
    : Quest(std::move(questId)), location(locationId) {
}

Quest_TryMining::Quest_TryMining(std::string questId, grelt::Id locationId)
    : QuestJustComplete(std::move(questId)), location(locationId) {
    m_subscription = subscribe(this, &Quest_TryMining::onMiningEnded);
}

Quest_MiningWithFullCargo::Quest_MiningWithFullCargo(std::string questId, std::int32_t target)
    : QuestCountable(std::move(questId), target) {
    m_subscription = subscribeByValue(this, &Quest_MiningWithFullCargo::onSimpleEvent);
}

Quest_CollectPowerup::Quest_CollectPowerup(std::string questId, std::unordered_set<grelt::Id> powerups, std::int32_t target)
    : QuestCountable(std::move(questId), target), powerupIds(std::move(powerups)) {
    m_subscription = subscribe(this, &Quest_CollectPowerup::onPlayerGotPowerup);
}

Quest_TravelToLocation::Quest_TravelToLocation(std::string questId, grelt::Id locationId)
    : QuestJustComplete(std::move(questId)), location(locationId) {
    m_subscription = subscribe(this, &Quest_TravelToLocation::onTraveledToLocation);
}

Quest_UnlockFreeHunt::Quest_UnlockFreeHunt(std::string questId)
    : QuestJustComplete(std::move(questId)) {
    m_subscription = subscribeByValue(this, &Quest_UnlockFreeHunt::onSimpleEvent);
}

Quest_CompleteStoryMissions::Quest_CompleteStoryMissions(std::string questId, std::int32_t target)
    : QuestCountable(std::move(questId), target) {
    m_subscription = subscribe(this, &Quest_CompleteStoryMissions::onMissionComplete);
}

Quest_CompleteFreeHunt::Quest_CompleteFreeHunt(std::string questId, std::int32_t target)
    : QuestCountable(std::move(questId), target) {
    m_subscription = subscribe(this, &Quest_CompleteFreeHunt::onMissionComplete);
}

Quest_MiningKG::Quest_MiningKG(std::string questId, std::int32_t target)
    : QuestCountable(std::move(questId), target) {
    m_subscription = subscribe(this, &Quest_MiningKG::onMiningMissionEnded);
}

Quest_CompleteAllDaily::Quest_CompleteAllDaily(std::string questId)
    : QuestJustComplete(std::move(questId)) {
    m_subscription = subscribeByValue(this, &Quest_CompleteAllDaily::onSimpleEvent);
}

Quest_PlayerReachLevel::Quest_PlayerReachLevel(std::string questId, std::int32_t levelToReach)
    : Quest(std::move(questId)), level(levelToReach) {
    m_subscription = subscribeByValue(this, &Quest_PlayerReachLevel::onSimpleEvent);
}

Quest_UpgradeWeaponOnce::Quest_UpgradeWeaponOnce(std::string questId)
    : QuestJustComplete(std::move(questId)) {
    m_subscription = subscribe(this, &Quest_UpgradeWeaponOnce::onWeaponUpgraded);
}

Quest_PurchaseSkin::Quest_PurchaseSkin(std::string questId, grelt::Id shipId)
    : QuestJustComplete(std::move(questId)), ship(shipId) {
    m_subscription = subscribe(this, &Quest_PurchaseSkin::onSkinPurchased);
}

Quest_UpgradeShipOnce::Quest_UpgradeShipOnce(std::string questId)
    : QuestJustComplete(std::move(questId)) {
    m_subscription = subscribe(this, &Quest_UpgradeShipOnce::onShipUpgraded);
}

Quest_UpgradeShip5Stars::Quest_UpgradeShip5Stars(std::string questId)
    : QuestJustComplete(std::move(questId)) {
    m_subscription = subscribe(this, &Quest_UpgradeShip5Stars::onShipUpgraded);
}

void Quest_KillEnemy::onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event) {
    // Kills by anyone but the player are dropped here, as are ships not tagged as enemies, before
    // the breed is looked up.
    if (!isTaggedEnemy(event.world, event.entity) || !event.destroyedByPlayer) return;
    const char* breed = breedOfShip(event.world, event.entity);
    // The null test must come first, since comparing a std::string with a null pointer is
    // undefined. The comparison is by text, not by pointer.
    if (breed == nullptr || breedId != breed) return;
    addCount(1);
    publishProgress();
}

namespace {

// The missions still to win; saved data of the wrong shape counts as none.
std::unordered_set<grelt::Id> missionsLeft(const Json::Value& data) {
    std::unordered_set<grelt::Id> left;
    if (!data.isObject() || !data["missions"].isArray()) return left;
    try {
        utils::readIdSet(data, "missions", left);
    } catch (const std::exception&) {
        // Throws away whatever was read before the exception, so the result is either the full set
        // or an empty one.
        left.clear();
    }
    return left;
}

} // namespace

std::int32_t Quest_MissionComplete::getProgress() const {
    const std::unordered_set<grelt::Id> left = missionsLeft(data);
    // The clamp keeps progress from going below 0 when more ids are left than "initialSize" says:
    // 2 - 3 would give -1 and is reported as 0.
    return std::max<std::int32_t>(getTarget() - static_cast<std::int32_t>(left.size()), 0);
}

std::int32_t Quest_MissionComplete::getTarget() const {
    return questDataInt(data, "initialSize");
}

// Works on a copy of the remaining ids and writes it back whole. Winning a mission that is not in
// the set, or one already won, erases nothing, so a replay does not count twice; progress is
// published all the same.
void Quest_MissionComplete::onMissionComplete(const events::MissionComplete& event) {
    if (!event.won) return;
    std::unordered_set<grelt::Id> left = missionsLeft(data);
    if (!data.isObject()) data = Json::Value(Json::objectValue);
    if (event.mission) left.erase(event.mission->m_id);
    // The flag is only recorded: getProgress() works from the number of ids left and does not read
    // it.
    if (left.empty()) data["completed"] = true;
    utils::writeIdSet(data, "missions", left);
    publishProgress();
}

void Quest_BuyItem::onItemBought(const events::ItemBought& event) {
    if (event.item != item) return;
    markDone();
    publishProgress();
}

std::string Quest_BuyItem::getDescription() const {
    return formatText("quest_buy_item_custom_descr", {nameOf(item)});
}

void Quest_SpendSoftCurrency::onCurrencySpent(const events::SpentCurrency& event) {
    if (event.kind != CurrencyKind::SOFT) return;
    // An integer amount is cut to its low 32 bits, the width of the counter. Negative values keep
    // their sign on the way: -5 becomes 4294967291 and then -5 again.
    addCount(static_cast<std::int32_t>(static_cast<std::uint32_t>(event.amount)));
    publishProgress();
}

void Quest_EarnSoftCurrency::onCurrencyEarned(const events::EarnedCurrency& event) {
    if (event.kind != CurrencyKind::SOFT) return;
    addCount(static_cast<std::int32_t>(static_cast<std::uint32_t>(event.amount)));
    publishProgress();
}

std::string Quest_EarnSoftCurrency::getDescription() const {
    // The target goes through MakeCurrency so that the text shows the amount as soft currency
    // holds it.
    return formatText("quest_money_earner_custom_descr", {formatThousands(MakeCurrency(count, CurrencyKind::SOFT).amount)});
}

void Quest_BuyShip::onPlayerBoughtShip(const events::PlayerBoughtShip& event) {
    // An empty set accepts any ship; otherwise the bought one must be listed. Progress is
    // published in either case, even when the ship did not match.
    if (shipIds.empty() || shipIds.count(event.ship) != 0) markDone();
    publishProgress();
}

// Counts the main missions completed at the location at the moment of the call, so missions won
// before the quest was made count too. Without a game state it is 0.
std::int32_t Quest_CompleteLocation::getProgress() const {
    const GameState* state = gameState();
    return state ? state->getCompletedMainMissionsCount(location) : 0;
}

// Asked anew on each call like the progress, so the target follows the number of main missions the
// game state reports for the location.
std::int32_t Quest_CompleteLocation::getTarget() const {
    const GameState* state = gameState();
    return state ? state->getMainMissionsCount(location) : 0;
}

std::string Quest_CompleteLocation::getDescription() const {
    return formatText("quest_complete_location_custom_descr", {nameOf(location)});
}

void Quest_TryMining::onMiningEnded(const events::MiningMissionEnded&) {
    const GameState* state = gameState();
    // The handler takes nothing from the event; where the mining took place is judged by the solar
    // system visited last.
    if (state == nullptr || state->getLastVisitedSolarSystem() != location) return;
    markDone();
    publishProgress();
}

std::string Quest_TryMining::getDescription() const {
    return formatText("quest_try_mining_at_location_custom_descr", {nameOf(location)});
}

void Quest_MiningWithFullCargo::onSimpleEvent(events::SimpleEvent event) {
    // SimpleEvent carries many unrelated notices that differ only in their id, so each handler of
    // it has to filter by id first.
    if (event.id != MINING_WITH_FULL_CARGO) return;
    addCount(1);
    publishProgress();
}

std::string Quest_MiningWithFullCargo::getDescription() const {
    return formatText("quest_mining_full_cargo_custom_descr", {formatThousands(count)});
}

void Quest_CollectPowerup::onPlayerGotPowerup(const events::PlayerGetsPowerup& event) {
    // Unlike the ship set of Quest_BuyShip, an empty set here matches nothing.
    if (powerupIds.count(event.itemId) == 0) return;
    addCount(1);
    publishProgress();
}

std::string Quest_CollectPowerup::getDescription() const {
    return formatText("quest_collect_gear_box_custom_descr", {formatThousands(count)});
}

void Quest_TravelToLocation::onTraveledToLocation(const events::TraveledToLocation& event) {
    if (event.location != location) return;
    markDone();
    publishProgress();
}

void Quest_UnlockFreeHunt::onSimpleEvent(events::SimpleEvent event) {
    if (event.id != FREE_HUNT_UNLOCKED) return;
    markDone();
    publishProgress();
}

namespace {

// Shared filter of the story and free hunt counters. The mission pointer is tested before its kind
// is read, so an event without a mission simply does not count.
bool isWonMissionOf(const events::MissionComplete& event, MissionKind kind) {
    return event.won && event.mission && event.mission->m_kind == kind;
}

} // namespace

void Quest_CompleteStoryMissions::onMissionComplete(const events::MissionComplete& event) {
    if (!isWonMissionOf(event, MissionKind::MAIN)) return;
    addCount(1);
    publishProgress();
}

std::string Quest_CompleteStoryMissions::getDescription() const {
    // The text takes no arguments, so the target count is not passed to it.
    return formatText("daily_battles_custom_descr", {});
}

void Quest_CompleteFreeHunt::onMissionComplete(const events::MissionComplete& event) {
    if (!isWonMissionOf(event, MissionKind::FREE_HUNT)) return;
    addCount(1);
    publishProgress();
}

std::string Quest_CompleteFreeHunt::getDescription() const {
    return formatText("daily_freehunt_custom_descr", {});
}

void Quest_MiningKG::onMiningMissionEnded(const events::MiningMissionEnded& event) {
    // Adds the amount the event reports, not 1 per mission: missions with counts of 30 and 45
    // bring the progress to 75.
    addCount(event.count);
    publishProgress();
}

std::string Quest_MiningKG::getDescription() const {
    return formatText("daily_mining_custom_descr", {formatThousands(count)});
}

void Quest_CompleteAllDaily::onSimpleEvent(events::SimpleEvent event) {
    if (event.id != QUEST_CLAIMED) return;
    const GameState* state = gameState();
    if (state == nullptr || !state->m_questManager) return;
    // Completes when a claim finds exactly one daily quest still active, which is this one if it
    // carries the daily tag itself. With three active nothing happens. This relies on the claimed
    // quest having left the active list before QUEST_CLAIMED is published.
    if (state->m_questManager->getActiveQuestIdsByTag(kDailyTag).size() == 1) markDone();
}

// Read live from the player's level, so a level reached before the quest was made counts at once.
// Without a game state or level object it is 0.
std::int32_t Quest_PlayerReachLevel::getProgress() const {
    const GameState* state = gameState();
    return state && state->m_level ? state->m_level->getLevel() : 0;
}

void Quest_PlayerReachLevel::onSimpleEvent(events::SimpleEvent event) {
    // Level-ups short of the target stay silent. For level 5, reaching 4 publishes nothing, while
    // reaching 5 and each later level does. The level object must already hold the new level when
    // the event arrives.
    if (event.id == PLAYER_LEVEL_UP && isComplete()) publishProgress();
}

std::string Quest_PlayerReachLevel::getDescription() const {
    return formatText("quest_player_reach_level", {std::to_string(level), getPlayerRankName(level)});
}

// Any weapon and any level will do, so the event's contents are ignored.
void Quest_UpgradeWeaponOnce::onWeaponUpgraded(const events::WeaponUpgraded&) {
    markDone();
    publishProgress();
}

void Quest_PurchaseSkin::onSkinPurchased(const events::PirateSkinPurchased& event) {
    if (event.ship != ship) return;
    markDone();
    publishProgress();
}

std::string Quest_PurchaseSkin::getDescription() const {
    return formatText("quest_skin_pirate_descr", {nameOf(ship)});
}

// Replaces the title built from the quest id with one fixed key, so skin quests for different
// ships share a title and differ in the ship named by the description.
std::string Quest_PurchaseSkin::getTitle() const {
    return guiText(grelt::Id::hash("quest_skin_pirate_title"));
}

void Quest_UpgradeShipOnce::onShipUpgraded(const events::ShipUpgraded&) {
    markDone();
    publishProgress();
}

void Quest_UpgradeShip5Stars::onShipUpgraded(const events::ShipUpgraded& event) {
    const GameState* state = gameState();
    // The event names only the ship here; whether it is fully upgraded is asked of the game state,
    // which must already include this upgrade. A ship without upgrade state is skipped.
    const ShipUpgradeState* upgrades = state ? state->getShipUpgradeState(event.ship) : nullptr;
    if (upgrades == nullptr || !upgrades->isFullyUpgraded()) return;
    // Runs for each upgrade event of a fully upgraded ship, even when the quest was done earlier,
    // so the call can be repeated.
    progressServices().unlockAchievement(grelt::Id("ACHIEVEMENT_MAX_OUT_SHIP"));
    markDone();
    publishProgress();
}

} // namespace zorva
