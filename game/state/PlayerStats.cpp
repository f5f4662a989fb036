/*
 * Keeps the player's lifetime totals by listening to game events and passes the matching progress
 * on to the achievements. The constructor subscribes four handlers, and they update the kill
 * counts, the ore, the earnings or the set of weapons before reporting through progressServices().
 * Loading replaces totals without reporting anything, so a loaded total that already meets a goal
 * is reported at the next event that counts towards it.
 */
#include "game/state/PlayerStats.h"

#include <algorithm>
#include <limits>

#include <cstring>

#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/app/Events.h"
#include "game/state/ShipFacts.h"
#include "game/state/ProgressServices.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

constexpr grelt::Id kAchievementKiller{"ACHIEVEMENT_KILLER"};
constexpr grelt::Id kAchievementCapitalShipKiller{"ACHIEVEMENT_CAPITAL_SHIP_KILLER"};
constexpr grelt::Id kAchievementMillionaire{"ACHIEVEMENT_MILLIONAIRE"};
constexpr grelt::Id kAchievementGeologist{"ACHIEVEMENT_GEOLOGIST"};
constexpr grelt::Id kAchievementPanoplied{"ACHIEVEMENT_PANOPLIED"};

constexpr const char* kPlainCategories[] = {"drones", "fighters", "medium_ships", "transports"};
// Compared with a strict "greater than", so a total of 1000000 is the first that unlocks the
// achievement.
constexpr std::uint64_t kMillionaireAbove = 999999;
constexpr std::size_t kPanopliedWeapons = 5;

} // namespace

PlayerStats::PlayerStats() {
    m_killsByBreedId.max_load_factor(1.0f);
    m_boughtWeapons.max_load_factor(1.0f);
    // The handlers are bound to this object's address, so the record has to stay in place while it
    // is subscribed. The subscriptions are declared after the counters and are therefore destroyed
    // before them.
    m_killSubscription = subscribe(this, &PlayerStats::onNpcShipWillBeDestroyed);
    m_miningSubscription = subscribe(this, &PlayerStats::onMiningMissionEnded);
    m_earnedSubscription = subscribe(this, &PlayerStats::onEarnedCurrency);
    m_boughtSubscription = subscribe(this, &PlayerStats::onItemBought);
}

PlayerStats::~PlayerStats() = default;

// A kill by the player advances the general achievement even when the breed is missing or matches
// no category; such a kill just adds to no count. A capital ship advances two achievements and its
// own count, a boss the general achievement and its count.
void PlayerStats::onNpcShipWillBeDestroyed(const events::NpcShipWillBeDestroyed& event) {
    if (!event.destroyedByPlayer) return;
    if (const char* breed = breedOfShip(event.world, event.entity)) {
        for (const char* category : kPlainCategories) {
            if (std::strcmp(breed, category) == 0) countKill(category);
        }
        if (std::strcmp(breed, "capital") == 0) {
            countKill("capital");
            progressServices().incrementAchievement(kAchievementCapitalShipKiller, 1);
        } else if (std::strcmp(breed, "boss") == 0) {
            countKill("boss");
        }
    }
    progressServices().incrementAchievement(kAchievementKiller, 1);
}

void PlayerStats::countKill(const char* category) {
    // The first kill of a category creates its entry at 0, which then becomes 1. At the 32-bit
    // maximum the count stays put instead of overflowing.
    std::int32_t& kills = m_killsByBreedId[category];
    kills = utils::addSaturated(kills, 1);
}

void PlayerStats::onMiningMissionEnded(const events::MiningMissionEnded& event) {
    m_oreMined = utils::addSaturated(m_oreMined, event.count);
    // The achievement gets the count of this mission, not the running total, since it is advanced
    // by steps.
    progressServices().incrementAchievement(kAchievementGeologist, event.count);
}

void PlayerStats::onEarnedCurrency(const events::EarnedCurrency& event) {
    if (event.kind != CurrencyKind::SOFT) return;
    m_softCurrencyEarned = utils::addSaturated(m_softCurrencyEarned, static_cast<std::uint64_t>(event.amount));
    // Tested after each soft-currency event, so once the total is past the limit the unlock is
    // requested again with each further earning.
    if (m_softCurrencyEarned > kMillionaireAbove) progressServices().unlockAchievement(kAchievementMillionaire);
}

void PlayerStats::onItemBought(const events::ItemBought& event) {
    const GameDatabase* database = services().database;
    const GoodsCatalog* goods = database ? database->getGoodsCatalog() : nullptr;
    const ShopItemInfo* info = goods ? goods->find(event.item) : nullptr;
    // Without a database, a catalog or an entry for the item its type is unknown, and the purchase
    // is not counted.
    if (info == nullptr) return;
    if (info->type != ItemType::PRIMARY_WEAPON && info->type != ItemType::SECONDARY_WEAPON) return;
    // A set, so buying the same weapon twice counts once; the fifth different weapon reaches the
    // goal.
    m_boughtWeapons.insert(event.item);
    if (m_boughtWeapons.size() >= kPanopliedWeapons) progressServices().unlockAchievement(kAchievementPanoplied);
}

Json::Value PlayerStats::toJson() const {
    Json::Value value(Json::objectValue);
    Json::Value kills(Json::objectValue);
    for (const auto& [category, count] : m_killsByBreedId) kills[category] = count;
    value["m_killsByBreedId"] = std::move(kills);
    utils::writeIdSet(value, "m_boughtWeapons", m_boughtWeapons);
    value["m_oreMined"] = m_oreMined;
    value["m_softCurrencyEarned"] = static_cast<Json::UInt64>(m_softCurrencyEarned);
    return value;
}

void PlayerStats::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_stats");
    // Each count costs only itself: a kill count of "77" or 1e10 leaves the
    // other categories, the ore and the earnings as they were saved.
    m_killsByBreedId.clear();
    // The map was cleared above, so a save without this record leaves no kills, unlike the
    // earnings below, which keep their current value when their key is absent.
    if (const Json::Value* kills = utils::savedRecord(value, "m_killsByBreedId", "m_stats.m_killsByBreedId")) {
        // The category names come from the save itself, so a name that no handler counts is kept
        // and written back by toJson.
        for (const std::string& category : kills->getMemberNames()) {
            m_killsByBreedId[category] = static_cast<std::int32_t>(utils::readSavedInteger(
                (*kills)[category], "m_stats.m_killsByBreedId " + category, 0, std::numeric_limits<std::int32_t>::max(), 0));
        }
    }
    if (value.isMember("m_softCurrencyEarned")) {
        const Json::Value& earned = value["m_softCurrencyEarned"];
        // An unsigned value is taken directly because readSavedInteger works in signed 64 bits and
        // could not carry a total above that range. Other values, such as -5 or a text, go through
        // it with the current total as the fallback, capped to what a signed 64-bit number can
        // hold.
        m_softCurrencyEarned = earned.isUInt64()
                                   ? earned.asUInt64()
                                   : static_cast<std::uint64_t>(utils::readSavedInteger(
                                         earned, "m_stats.m_softCurrencyEarned", 0,
                                         std::numeric_limits<std::int64_t>::max(),
                                         static_cast<std::int64_t>(std::min<std::uint64_t>(
                                             m_softCurrencyEarned, std::numeric_limits<std::int64_t>::max()))));
    }
    utils::readField(value, "m_oreMined", m_oreMined);
    utils::readIdSet(value, "m_boughtWeapons", m_boughtWeapons);
}

} // namespace zorva
