/*
 * Moves items between the owned weapons, the equipment and the stacked goods, and repairs these
 * lists when a saved game is read. The goods catalog decides whether an item becomes numbered
 * weapons or a stack, and weapon moves go by identity, so two weapons of the same goods stay
 * apart. Loading runs in two stages: fromJson reads the lists and drops or corrects entries, then
 * giveEveryWeaponItsOwnId, which needs the owner's counter, settles the identities. Both stages
 * report what they change.
 */
#include "game/state/PlayerInventory.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/state/GameState.h"
#include "game/state/SerializationUtils.h"

namespace zorva {

namespace {

bool isWeapon(ItemType type) {
    return type == ItemType::PRIMARY_WEAPON || type == ItemType::SECONDARY_WEAPON;
}

// Null stands both for an Id the catalog lacks and for no catalog at all, so a caller that must
// tell these apart checks the catalog first, as dropUnknownGoods does.
const ShopItemInfo* findGoods(grelt::Id item) {
    const GameDatabase* database = services().database;
    const GoodsCatalog* goods = database ? database->getGoodsCatalog() : nullptr;
    return goods ? goods->find(item) : nullptr;
}

template <class Pred>
std::vector<UniquePlayerItem>::iterator findItem(std::vector<UniquePlayerItem>& items, Pred pred) {
    return std::find_if(items.begin(), items.end(), pred);
}

} // namespace

PlayerInventory::PlayerInventory(GameState* owner) : m_equipment(owner), m_owner(owner) {}

// The equipment gets the same owner, since weapons are numbered from the owner's counter and
// fitted to the owner's ship; with two different owners one profile's weapons would be judged by
// another's ship.
void PlayerInventory::setOwner(GameState* owner) {
    m_owner = owner;
    m_equipment.setOwner(owner);
}

GameState* PlayerInventory::owner() const {
    return m_owner ? m_owner : services().gameState;
}

void PlayerInventory::addItem(grelt::Id item, std::int32_t count, bool markNew) {
    const ShopItemInfo* goods = findGoods(item);
    if (count <= 0 || goods == nullptr) return;
    if (!isWeapon(goods->type)) {
        m_otherItems.addItem(item, count);
    } else {
        GameState* state = owner();
        // Without a profile to number them, weapons cannot be owned.
        if (state == nullptr) return;
        // Each unit becomes a weapon of its own: with the counter at 7, a count of 3 makes the
        // identities 8, 9 and 10 and leaves the counter at 10.
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int64_t id = newWeaponId(state->m_itemIdsCounter);
            m_uniqueItems.emplace_back(id, item, 1);
            if (markNew) m_newUniqueItems.insert(id);
        }
    }
    // Published once per call, after the whole count is in the lists, so a listener that reads the
    // inventory finds all of it.
    if (markNew) publish(events::SimpleEvent{events::simple_event::ITEMS_ADDED});
}

std::int64_t PlayerInventory::newWeaponId(std::int64_t& counter) const {
    // The counter holds the last identity given, so it is raised before use. One step below the
    // maximum it can still be raised once; from then on, as with a negative counter, it stays
    // unchanged and the search below answers.
    if (counter >= 0 && counter < std::numeric_limits<std::int64_t>::max()) return ++counter;
    // A counter at its end (an edited save, or one that once wrapped) never
    // wraps into the negative numbers, where the next start would find
    // weapons sharing an identity: the lowest one nobody holds is taken.
    std::unordered_set<std::int64_t> held;
    for (const auto* items : {&m_equipment.getItems(), &m_uniqueItems}) {
        for (const UniquePlayerItem& item : *items) held.insert(item.m_id);
    }
    // Counts up from 1 past the held ones: with 1, 2 and 4 held the answer is 3. Equipped weapons
    // were gathered as well as owned ones, because an equipped one can return to the owned list
    // with its identity.
    std::int64_t free = 1;
    while (held.count(free) != 0) ++free;
    return free;
}

void PlayerInventory::addOtherItems(const Inventory& items) {
    // All items are checked before the merge, so one weapon among them leaves the stacks untouched
    // instead of half merged.
    for (grelt::Id item : items.getPresentItems()) {
        const ShopItemInfo* goods = findGoods(item);
        if (goods != nullptr && isWeapon(goods->type)) return;
    }
    m_otherItems.merge(items);
}

void PlayerInventory::removeOtherItem(grelt::Id item, std::int32_t count) {
    m_otherItems.removeItem(item, count);
    // The new mark goes with any removal, even when units of the goods remain.
    m_newOtherItems.erase(item);
}

void PlayerInventory::removeUniqueItem(const UniquePlayerItem& item) {
    // Compared by identity alone, so a copy whose upgrade level is out of date still finds its
    // weapon.
    auto found = findItem(m_uniqueItems, [&](const auto& i) { return i.m_id == item.m_id; });
    if (found == m_uniqueItems.end()) return;
    // The mark is cleared while the iterator is still valid; the erase on the next line
    // invalidates it.
    m_newUniqueItems.erase(found->m_id);
    m_uniqueItems.erase(found);
}

// Several weapons can share a goods Id; the first in list order is chosen whatever its upgrade
// level, and from there on the move goes by its identity.
void PlayerInventory::equipItem(grelt::Id item) {
    auto found = findItem(m_uniqueItems, [&](const auto& i) { return i.m_name == item; });
    if (found == m_uniqueItems.end()) return;
    const UniquePlayerItem chosen = *found;
    m_newUniqueItems.erase(chosen.m_id);
    equipUniqueItem(chosen);
}

void PlayerInventory::equipUniqueItem(const UniquePlayerItem& item) {
    auto found = findItem(m_uniqueItems, [&](const auto& i) { return i.m_id == item.m_id; });
    if (found == m_uniqueItems.end()) return;
    // Copied before the erase, which invalidates the iterator and would also shift the element the
    // argument may refer to.
    const UniquePlayerItem taken = *found;
    m_newUniqueItems.erase(taken.m_id);
    m_uniqueItems.erase(found);
    // A refused weapon is owned again but has moved: refusing A from A, B, C leaves B, C, A. Its
    // new mark stays cleared.
    if (!m_equipment.equip(taken)) m_uniqueItems.push_back(taken);
}

void PlayerInventory::unequipItem(const UniquePlayerItem& item) {
    // A copy: the caller may pass the equipped entry itself.
    const UniquePlayerItem given = item;
    auto& equipped = m_equipment.getItems();
    auto found = findItem(equipped, [&](const auto& i) { return i.m_id == given.m_id; });
    if (found == equipped.end()) return;
    equipped.erase(found);
    m_uniqueItems.push_back(given);
}

void PlayerInventory::revalidateEquipment() {
    const std::vector<UniquePlayerItem> previous = m_equipment.getItems();
    // Emptied first because accepts counts what is already equipped; with the old items still in
    // place they would take up the slots they are being offered. Three primary weapons offered to
    // a ship with two slots leave the first two equipped and send the third to the owned list.
    m_equipment.getItems().clear();
    for (const UniquePlayerItem& item : previous) {
        if (!m_equipment.equip(item)) m_uniqueItems.push_back(item);
    }
}

UniquePlayerItem PlayerInventory::upgradeEquippedItem(const UniquePlayerItem& item) {
    auto& equipped = m_equipment.getItems();
    auto found = findItem(equipped, [&](const auto& i) { return i.m_id == item.m_id; });
    if (found == equipped.end()) return item;
    // The level is clamped to 0 up to one below the maximum before the step, so the result lies
    // between 1 and the maximum: -3 becomes 1, 2 becomes 3, and a weapon at the maximum stays
    // there. Clamping first also keeps the addition from overflowing.
    found->m_upgradeLevel = std::min(std::max(found->m_upgradeLevel, 0), UniquePlayerItem::kMaxUpgradeLevel - 1) + 1;
    return *found;
}

bool PlayerInventory::hasEquippedOfType(ItemType type) const {
    return !m_equipment.getItemsOfType(type).empty();
}

bool PlayerInventory::canUpgradeAnyEquipped() const {
    const auto& equipped = m_equipment.getItems();
    return std::any_of(equipped.begin(), equipped.end(), [](const auto& i) { return i.canUpgrade(); });
}

// The event goes out whether or not the weapon carried a mark.
void PlayerInventory::markUniqueItemSeen(std::int64_t id) {
    m_newUniqueItems.erase(id);
    publish(events::SimpleEvent{events::simple_event::ITEM_SEEN});
}

void PlayerInventory::markOtherItemSeen(grelt::Id item) {
    m_newOtherItems.erase(item);
    publish(events::SimpleEvent{events::simple_event::ITEM_SEEN});
}

Json::Value PlayerInventory::toJson() const {
    Json::Value value(Json::objectValue);
    value["m_otherItems"] = m_otherItems.toJson();
    // The equipment writes an object with its own m_equipment key, so the list ends up two levels
    // deep, and fromJson unwraps both.
    value["m_equipment"] = m_equipment.toJson();
    Json::Value unique(Json::arrayValue);
    for (const UniquePlayerItem& item : m_uniqueItems) unique.append(item.toJson());
    value["m_uniqueItems"] = std::move(unique);
    utils::writeIdSet(value, "m_newOtherItems", m_newOtherItems);
    utils::writeInt64Set(value, "m_newUniqueItems", m_newUniqueItems);
    return value;
}

namespace {

// The weapons of a saved list: an element that is no weapon record costs
// only itself.
void readWeapons(const Json::Value& list, const std::string& field, std::vector<UniquePlayerItem>& out) {
    std::size_t leftOut = 0;
    for (const Json::Value& element : list) {
        // A fresh item for each element, so a record that fails halfway leaves none of its fields
        // in the next one.
        UniquePlayerItem item;
        if (utils::readWhole([&] { item.fromJson(element); })) {
            out.push_back(item);
        } else {
            ++leftOut;
        }
    }
    utils::reportLeftOut(field, leftOut, "that are no weapons");
}

} // namespace

// A key that is absent leaves the matching list as it was, so reading into a used inventory keeps
// those parts. Identities are not settled here, because the counter belongs to the owner:
// giveEveryWeaponItsOwnId has to run after this and after the counter is read.
void PlayerInventory::fromJson(const Json::Value& value) {
    utils::expectObject(value, "m_playerInventory");
    // Each part costs only itself: a goods record of the wrong kind leaves
    // the weapons, and one weapon that is no record the others.
    if (value.isMember("m_otherItems")) {
        if (!utils::readWhole([&] { m_otherItems.fromJson(value["m_otherItems"]); })) {
            utils::reportSavedLoss("m_playerInventory.m_otherItems " + utils::savedValueText(value["m_otherItems"]) +
                                   " is not a record of goods; it is read as empty");
            // Makes the stacks match the line just reported, whatever the failed read had put
            // there.
            m_otherItems.clear();
        }
    }
    // Three cases: a record replaces the equipment, even with nothing when its inner list is
    // missing or of the wrong kind; a key holding something else empties it; no key leaves it
    // alone.
    if (const Json::Value* equipment = utils::savedRecord(value, "m_equipment", "m_playerInventory.m_equipment")) {
        m_equipment.getItems().clear();
        if (const Json::Value* items = utils::savedList(*equipment, "m_equipment", "m_playerInventory.m_equipment")) {
            readWeapons(*items, "m_playerInventory.m_equipment", m_equipment.getItems());
        }
    } else if (value.isMember("m_equipment")) {
        m_equipment.getItems().clear();
    }
    if (value.isMember("m_uniqueItems")) {
        m_uniqueItems.clear();
        if (const Json::Value* items = utils::savedList(value, "m_uniqueItems", "m_playerInventory.m_uniqueItems")) {
            readWeapons(*items, "m_playerInventory.m_uniqueItems", m_uniqueItems);
        }
    }
    // Read before unknown goods are dropped, so that dropping a stack also clears its mark.
    utils::readIdSet(value, "m_newOtherItems", m_newOtherItems);
    dropUnknownGoods();
    // On a const value a missing key reads as null and adds nothing. The object check comes before
    // the inner lookup because indexing a string or number by key is an error in JsonCpp.
    const Json::Value& otherItems = value["m_otherItems"];
    keepCountsAndLevelsInRange(otherItems.isObject() ? otherItems["m_counts"] : Json::Value::nullSingleton());
    if (value.isMember("m_newUniqueItems")) {
        m_newUniqueItems.clear();
        // A mark that is no identity marks nothing; marks of weapons nobody
        // holds are left out with the identities (giveEveryWeaponItsOwnId).
        utils::readSavedList(value, "m_newUniqueItems", "m_playerInventory.m_newUniqueItems",
                             "that are no weapon identities", [this](const Json::Value& element) {
                                 if (element.isInt64()) m_newUniqueItems.insert(element.asInt64());
                                 return element.isInt64();
                             });
    }
}

void PlayerInventory::dropUnknownGoods() {
    const GameDatabase* database = services().database;
    // No catalog, or an empty one (a boot script that failed), judges
    // nothing: the save is not at fault.
    if (database == nullptr || database->getGoodsCatalog() == nullptr || database->getGoodsCatalog()->size() == 0) {
        return;
    }
    // A set, so goods that several weapons and a stack name are reported once.
    std::unordered_set<grelt::Id> dropped;
    auto unknownWeapon = [&](const UniquePlayerItem& item) {
        const ShopItemInfo* goods = findGoods(item.m_name);
        // Being in the catalog is not enough: a weapon entry whose goods are of a stacking type is
        // dropped too, and the loop over the stacks applies the opposite test.
        if (goods != nullptr && isWeapon(goods->type)) return false;
        dropped.insert(item.m_name);
        return true;
    };
    std::erase_if(m_uniqueItems, unknownWeapon);
    std::erase_if(m_equipment.getItems(), unknownWeapon);
    // Gathered first and removed afterwards, since removing inside the loop would change the
    // container being walked.
    std::vector<grelt::Id> stacked;
    for (const auto& [item, count] : m_otherItems.getItems()) {
        const ShopItemInfo* goods = findGoods(item);
        if (goods == nullptr || isWeapon(goods->type)) stacked.push_back(item);
    }
    for (grelt::Id item : stacked) {
        m_otherItems.removeAllItems(item);
        m_newOtherItems.erase(item);
        dropped.insert(item);
    }
    // Goods a later data set removed (or an edited save invented): the rest
    // of the save loads, and the screens never meet an item without a record.
    std::vector<grelt::Id> named(dropped.begin(), dropped.end());
    // Sorted because a hash set has no fixed order; the lines then come out in Id order.
    std::sort(named.begin(), named.end());
    for (grelt::Id item : named) {
        utils::reportSavedLoss("the inventory names goods the catalog lacks (" + item.toString() + "); left out");
    }
}

void PlayerInventory::keepCountsAndLevelsInRange(const Json::Value& savedCounts) {
    // A sorted copy, because the loop removes and adds stacks while it runs, and the order keeps
    // the reported lines steady.
    std::vector<std::pair<grelt::Id, std::int32_t>> stacks(m_otherItems.getItems().begin(), m_otherItems.getItems().end());
    std::sort(stacks.begin(), stacks.end());
    for (const auto& [item, count] : stacks) {
        const std::string field = "m_playerInventory.m_otherItems " + item.toString() + " count";
        if (count >= 0 && count <= kMaxStackCount) continue;
        // The count as the save holds it, which the goods record has held
        // to 32 bits already (5000000000 read as 2147483647).
        const std::string name = item.toString();
        // The lookup takes the key as a begin and end pointer and gives null for a missing one;
        // the count in memory is then reported instead.
        const Json::Value* written =
            savedCounts.isObject() ? savedCounts.find(name.data(), name.data() + name.size()) : nullptr;
        const std::string stored = written != nullptr ? utils::savedValueText(*written) : std::to_string(count);
        if (count < 0) {
            utils::reportSavedLoss(field + " " + stored + " is below 0; the stack is left out");
            m_otherItems.removeAllItems(item);
            m_newOtherItems.erase(item);
        } else {
            utils::reportSavedValue(utils::outOfRangeLine(field, stored, false, std::to_string(kMaxStackCount)));
            // Removed first so that the limit is added to nothing: on top of a stack of 1500000000
            // it would make 2500000000, beyond what 32 bits hold.
            m_otherItems.removeAllItems(item);
            m_otherItems.addItem(item, kMaxStackCount);
        }
    }
    for (auto* items : {&m_equipment.getItems(), &m_uniqueItems}) {
        for (UniquePlayerItem& item : *items) {
            // A level of 0 becomes 1, and one above the maximum becomes the maximum. Equipped and
            // owned weapons are held to the same range.
            item.m_upgradeLevel = utils::keepInRange("m_playerInventory weapon " + std::to_string(item.m_id) + " m_upgradeLevel",
                                                     item.m_upgradeLevel, 1, UniquePlayerItem::kMaxUpgradeLevel);
        }
    }
}

// Worked through with equipped 4, owned 4 and -2, and a counter of 3: the counter is raised to 4,
// the equipped weapon keeps 4, the owned twin becomes 5, the last becomes 6, and the counter ends
// at 6. A second run would change nothing.
void PlayerInventory::giveEveryWeaponItsOwnId(std::int64_t& counter) {
    // Starting from 0 also lifts a negative counter to 0 when no weapon is held.
    std::int64_t highest = 0;
    for (const auto* items : {&m_equipment.getItems(), &m_uniqueItems}) {
        for (const UniquePlayerItem& item : *items) highest = std::max(highest, item.m_id);
    }
    // With the counter at or above the highest identity held, each number it gives below is one no
    // weapon has.
    if (counter < highest) {
        utils::reportSavedValue("m_itemIdsCounter " + std::to_string(counter) + " is below the weapon identity " +
                                std::to_string(highest) + "; " + std::to_string(highest) + " is kept");
        counter = highest;
    }
    // Holds the identities of all weapons up front, while kept grows as the loop passes them. The
    // search for a free number needs the full set, or it could take the identity of a weapon
    // further down the list.
    std::unordered_set<std::int64_t> seen;
    for (const auto* items : {&m_equipment.getItems(), &m_uniqueItems}) {
        for (const UniquePlayerItem& item : *items) seen.insert(item.m_id);
    }
    std::unordered_set<std::int64_t> kept;
    // Once the counter is at its end, the lowest identities nobody holds.
    std::int64_t free = 1;
    for (auto* items : {&m_equipment.getItems(), &m_uniqueItems}) {
        for (UniquePlayerItem& item : *items) {
            // The sign is tested first, so an identity below 1 does not enter kept. The insert
            // fails for an identity already kept, which sends the later twin on to a new number.
            if (item.m_id > 0 && kept.insert(item.m_id).second) continue;
            std::int64_t fresh = 0;
            if (counter < std::numeric_limits<std::int64_t>::max()) {
                fresh = ++counter;
            } else {
                while (seen.count(free) != 0) ++free;
                fresh = free;
            }
            // Identities count up from 1: one below (an older game's counter
            // wrapped) is where the next wrap would have put a twin.
            utils::reportSavedValue("m_playerInventory weapon identity " + std::to_string(item.m_id) +
                                    (item.m_id > 0 ? " is held twice; the later one becomes " : " is below 1; it becomes ") +
                                    std::to_string(fresh));
            // Assigned after the line is reported, which still needs the old identity.
            item.m_id = fresh;
            // Recorded at once, so the free search does not hand the same number to the next
            // weapon.
            seen.insert(fresh);
            kept.insert(fresh);
        }
    }
    // Marks of weapons nobody holds mean nothing, and would only grow the save.
    const std::size_t stray = std::erase_if(m_newUniqueItems, [&seen](std::int64_t id) { return seen.count(id) == 0; });
    if (stray != 0) {
        utils::reportSavedLoss("m_playerInventory.m_newUniqueItems: " + std::to_string(stray) +
                               " marks of weapons not held are left out");
    }
}

} // namespace zorva
