/*
 * Turns the game's events into one-line texts for the event log. addEventTexts registers a
 * function for each event type through set, which passes it on to EventLog::setText under that
 * type. The small helpers render Ids, entities, numbers, missions and item lists, so a value of
 * one kind reads alike in every line. Nothing here holds state: a text is built from the event it
 * is given and nothing else.
 */
#include "game/database/EventTexts.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/app/EventLog.h"
#include "game/app/Events.h"
#include "game/database/Inventory.h"
#include "game/database/MissionDescription.h"

namespace zorva {

namespace {

std::string id(grelt::Id value) { return std::to_string(value.getId()); }
std::string entity(grelt::Entity value) { return std::to_string(value.getID()); }

// Three significant digits: 0.75 gives "0.75" and 12.345 gives "12.3", but from 1000 up the form
// changes to an exponent, so 1234 gives "1.23e+03" and can't be told from 1230. The longest
// result, such as "-1.23e-38", fits the buffer with room to spare.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", static_cast<double>(value));
    return text;
}

// An event may carry a null mission pointer; it prints as "(none)" instead of being dereferenced.
std::string mission(const std::shared_ptr<const MissionDescription>& value) {
    return value != nullptr ? value->m_idText : "(none)";
}

// "id:count,..." by Id, or "none".
std::string items(const Inventory* inventory) {
    // A null inventory and an empty one read the same, so the log does not tell them apart.
    if (inventory == nullptr || inventory->getItems().empty()) return "none";
    // Copied out to be sorted, so equal inventories give equal text whatever order getItems()
    // walks in. The pairs compare by Id first, which also fixes the order of the output.
    std::vector<std::pair<grelt::Id, std::int32_t>> sorted(inventory->getItems().begin(), inventory->getItems().end());
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    // The comma goes in front of every item but the first: one of item 7, then two of item 30,
    // builds "7:1" and then "7:1,30:2".
    for (const auto& [item, count] : sorted) text += (text.empty() ? "" : ",") + id(item) + ":" + std::to_string(count);
    return text;
}

// Taking a plain function pointer limits the texts to lambdas without captures. The pointer type
// also fixes the return type: a lambda has to return std::string itself, and one returning a bare
// literal does not compile.
template <class Event>
void set(EventLog& log, std::string (*text)(const Event&)) {
    log.setText<Event>(text);
}

} // namespace

// The template argument selects the event type, while the name in the literal is only what gets
// printed. The compiler does not tie the two together, so renaming an event means changing both.
void addEventTexts(EventLog& log) {
    using namespace events;
    set<SimpleEvent>(log, [](const SimpleEvent& e) { return "SimpleEvent " + std::to_string(e.id); });
    // With nothing to append, the literal has to be wrapped in std::string to give the lambda the
    // return type set expects.
    set<UiDefaultWindowDied>(log, [](const UiDefaultWindowDied&) { return std::string("UiDefaultWindowDied"); });
    set<UiFullScreenWindowShown>(log, [](const UiFullScreenWindowShown&) { return std::string("UiFullScreenWindowShown"); });
    set<UiFullScreenWindowPopped>(log,
                                  [](const UiFullScreenWindowPopped&) { return std::string("UiFullScreenWindowPopped"); });
    set<UiShowShipCraftWindow>(log, [](const UiShowShipCraftWindow& e) { return "UiShowShipCraftWindow " + id(e.ship); });
    set<NarrativeDialogueClosed>(log,
                                 [](const NarrativeDialogueClosed& e) { return "NarrativeDialogueClosed " + id(e.dialogue); });
    // The kind is printed as its number, so kind 0 ends the line with "kind=0" and a new kind
    // needs no change here.
    set<EarnedCurrency>(log, [](const EarnedCurrency& e) {
        return "EarnedCurrency " + std::to_string(e.amount) + " kind=" + std::to_string(static_cast<int>(e.kind));
    });
    set<SpentCurrency>(log, [](const SpentCurrency& e) {
        return "SpentCurrency " + std::to_string(e.amount) + " kind=" + std::to_string(static_cast<int>(e.kind));
    });
    set<TraveledToLocation>(log, [](const TraveledToLocation& e) { return "TraveledToLocation " + id(e.location); });
    set<LocationUnlocked>(log, [](const LocationUnlocked& e) { return "LocationUnlocked " + id(e.location); });
    set<LocationCompleted>(log, [](const LocationCompleted& e) { return "LocationCompleted " + id(e.location); });
    set<MissionStarted>(log, [](const MissionStarted& e) { return "MissionStarted " + mission(e.mission); });
    // Loot is passed as a raw pointer, so a mission without an inventory prints "loot=none".
    // Containers are only counted, not listed. The parentheses around the choice of "1" or "0" are
    // needed because + binds tighter than ?:.
    set<MissionComplete>(log, [](const MissionComplete& e) {
        return "MissionComplete " + mission(e.mission) + " won=" + (e.won ? "1" : "0") + " xp=" + std::to_string(e.xp) +
               " soft=" + std::to_string(e.soft) + " loot=" + items(e.loot.get()) +
               " containers=" + std::to_string(e.explorationContainers.size());
    });
    set<MiningMissionEnded>(log, [](const MiningMissionEnded& e) { return "MiningMissionEnded " + std::to_string(e.count); });
    set<ItemBought>(log, [](const ItemBought& e) { return "ItemBought " + id(e.item); });
    set<PlayerBoughtShip>(log, [](const PlayerBoughtShip& e) { return "PlayerBoughtShip " + id(e.ship); });
    set<PirateSkinPurchased>(log, [](const PirateSkinPurchased& e) { return "PirateSkinPurchased " + id(e.ship); });
    set<ShipUpgraded>(log, [](const ShipUpgraded& e) { return "ShipUpgraded " + id(e.ship) + " kind=" + std::to_string(e.kind); });
    set<PlayerCraftedShip>(log, [](const PlayerCraftedShip& e) { return "PlayerCraftedShip " + id(e.ship); });
    set<WeaponUpgraded>(log, [](const WeaponUpgraded&) { return std::string("WeaponUpgraded"); });
    // The damaged entity comes first and the source is labelled, so the two handles can't be mixed
    // up when reading the log.
    set<EntityDamageApplied>(log, [](const EntityDamageApplied& e) {
        return "EntityDamageApplied " + entity(e.entity) + " source=" + entity(e.source) + " damage=" + number(e.damage) +
               " health=" + number(e.healthFraction);
    });
    set<EntityHealthChanged>(log, [](const EntityHealthChanged& e) {
        return "EntityHealthChanged " + entity(e.entity) + " health=" + number(e.healthFraction);
    });
    set<BulletCollision>(log, [](const BulletCollision& e) {
        return "BulletCollision " + entity(e.target) + " shooter=" + entity(e.shooter) + " damage=" + number(e.damage);
    });
    set<WeaponShot>(log, [](const WeaponShot& e) { return "WeaponShot " + entity(e.shooter); });
    set<RocketExplosion>(log, [](const RocketExplosion& e) {
        return "RocketExplosion " + entity(e.shooter) + " hit=" + entity(e.hitEntity) + " damage=" + number(e.damage);
    });
    // The std::string is needed here: the next operand is a const char* too, and two of those
    // can't be added.
    set<AccelerationEnabled>(log, [](const AccelerationEnabled& e) {
        return std::string("AccelerationEnabled ") + (e.enabled ? "1" : "0") + " amount=" + number(e.amount);
    });
    set<PlayerCollidesWithObstacle>(log,
                                    [](const PlayerCollidesWithObstacle&) { return std::string("PlayerCollidesWithObstacle"); });
    set<PlayerGetsIntel>(log, [](const PlayerGetsIntel& e) { return "PlayerGetsIntel " + entity(e.entity); });
    set<PlayerGetsExplorationContainer>(log, [](const PlayerGetsExplorationContainer& e) {
        return "PlayerGetsExplorationContainer " + entity(e.entity);
    });
    set<PlayerGetsPowerup>(log, [](const PlayerGetsPowerup& e) {
        return "PlayerGetsPowerup " + entity(e.entity) + " item=" + id(e.itemId);
    });
    // Gives the number of targets rather than their handles, which keeps the line short however
    // many were hit.
    set<BombDetonated>(log, [](const BombDetonated& e) {
        return "BombDetonated " + entity(e.bomb) + " targets=" + std::to_string(e.targets.size());
    });
    set<MiningAsteroidDepleted>(log,
                                [](const MiningAsteroidDepleted& e) { return "MiningAsteroidDepleted " + entity(e.asteroid); });
    set<PlayerGetsOreBunch>(log, [](const PlayerGetsOreBunch& e) { return "PlayerGetsOreBunch " + items(e.ore.get()); });
    set<NpcShipWillBeDestroyed>(log, [](const NpcShipWillBeDestroyed& e) {
        return "NpcShipWillBeDestroyed " + entity(e.entity) + " byPlayer=" + (e.destroyedByPlayer ? "1" : "0");
    });
    set<Boss_2_TurretDestroyed>(log, [](const Boss_2_TurretDestroyed& e) {
        return "Boss_2_TurretDestroyed turret=" + entity(e.turretEntity) + " ship=" + entity(e.shipEntity);
    });
    // Launchers keep the order the event holds them in, unlike item lists, which are sorted.
    // Handles 5 and 9 give "launchers=5,9"; an empty list gives "launchers=none".
    set<Boss_3_MissileLauncherGroupDestroyed>(log, [](const Boss_3_MissileLauncherGroupDestroyed& e) {
        std::string launchers;
        for (const grelt::Entity launcher : e.launchers) {
            if (!launchers.empty()) launchers += ',';
            launchers += entity(launcher);
        }
        return "Boss_3_MissileLauncherGroupDestroyed launchers=" + (launchers.empty() ? std::string("none") : launchers);
    });
    // A bare std::string can be an event as well; its content follows the word "string" as it is,
    // without quotes or escaping.
    set<std::string>(log, [](const std::string& e) { return "string " + e; });
}

} // namespace zorva
