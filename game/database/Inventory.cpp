/*
 * Keeps goods as a count per Id, a set of the Ids present and a running total. Every change must
 * leave the set holding exactly the keys of the counts. Taking a random item and merging go
 * through the plain remove and add, and so follow their limits. Saving writes only the counts;
 * loading rebuilds the set and the total from them.
 */
#include "game/database/Inventory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/core/Random.h"
#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/SavedRepairs.h"

namespace zorva {

namespace {

// Counts stop at the 32-bit ends: a stack that wrapped past the top would
// turn a full hold into a debt.
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
    std::int32_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Addition overflows only when both operands have the same sign, so b alone tells which end
    // was passed.
    return b < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
}

std::int32_t saturatingSub(std::int32_t a, std::int32_t b) {
    std::int32_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    // Subtraction overflows only with opposite signs: a positive b means a was negative and the
    // result fell past the minimum.
    return b > 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
}

} // namespace

Inventory::Inventory() {
    m_present.max_load_factor(1.0f);
    m_counts.max_load_factor(1.0f);
}

void Inventory::addItem(grelt::Id item, std::int32_t count) {
    m_present.insert(item);
    std::int32_t& held = m_counts[item];
    held = saturatingAdd(held, count);
    m_total = saturatingAdd(m_total, count);
}

void Inventory::removeItem(grelt::Id item, std::int32_t count) {
    // An absent item gets a passing entry of 0 here. Removing 5 units from a stack of 3 with a
    // total of 10 leaves no stack and a total of 5.
    std::int32_t& held = m_counts[item];
    held = saturatingSub(held, count);
    m_total = saturatingSub(m_total, count);
    if (held < 0) held = 0;
    if (m_total < 0) m_total = 0;
    if (held == 0) {
        // This destroys the element held refers to, so held must not be read afterwards.
        m_counts.erase(item);
        m_present.erase(item);
    } else {
        // A negative count adds units, also of an item that was absent.
        m_present.insert(item);
    }
}

void Inventory::removeAllItems(grelt::Id item) {
    auto found = m_counts.find(item);
    if (found == m_counts.end()) return;
    m_total = saturatingSub(m_total, found->second);
    m_counts.erase(found);
    m_present.erase(item);
}

grelt::Id Inventory::takeRandomItem() {
    if (m_total == 0 || m_present.empty()) return grelt::Id();
    const std::size_t k = static_cast<std::size_t>(grelt::utils::rand()) % m_present.size();
    auto chosen = m_present.begin();
    std::advance(chosen, static_cast<std::ptrdiff_t>(k));
    // Copied, because removeItem erases the set's element when the last unit goes.
    const grelt::Id item = *chosen;
    removeItem(item, 1);
    return item;
}

std::int32_t Inventory::getItemCount(grelt::Id item) const {
    auto it = m_counts.find(item);
    return it == m_counts.end() ? 0 : it->second;
}

std::int32_t Inventory::countByType(ItemType type) const {
    const GameDatabase* database = services().database;
    const GoodsCatalog* goods = database ? database->getGoodsCatalog() : nullptr;
    if (goods == nullptr) return 0;
    std::int32_t sum = 0;
    for (grelt::Id item : m_present) {
        const ShopItemInfo* info = goods->find(item);
        if (info != nullptr && info->type == type) sum = saturatingAdd(sum, getItemCount(item));
    }
    return sum;
}

void Inventory::merge(const Inventory& other) {
    // Merging with itself walks a copy, since addItem changes the very containers being read; a
    // stack of 2 becomes 4.
    if (&other == this) {
        const Inventory copy = other;
        merge(copy);
        return;
    }
    // The total rises by the counts added, not by other's own total, which may be lower.
    for (grelt::Id item : other.m_present) addItem(item, other.getItemCount(item));
}

void Inventory::clear() {
    m_present.clear();
    m_counts.clear();
    m_total = 0;
}

Json::Value Inventory::toJson() const {
    Json::Value counts(Json::objectValue);
    for (const auto& [item, count] : m_counts) counts[item.toString()] = count;
    Json::Value value(Json::objectValue);
    value["m_counts"] = std::move(counts);
    return value;
}

void Inventory::fromJson(const Json::Value& value) {
    utils::expectObject(value, "inventory");
    // The check above throws first, so a wrong container leaves the present content untouched.
    clear();
    if (!value.isMember("m_counts")) return;
    const Json::Value& counts = value["m_counts"];
    if (!counts.isObject()) {
        utils::reportSavedLoss("m_counts is not a record of counts; the goods are read as none");
        return;
    }
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const grelt::Id item = grelt::Id::fromString(it.name());
        // A count that is no number costs only its own stack; one beyond 32
        // bits is held to their ends (the owner then holds it to its range).
        if (!it->isNumeric() || std::isnan(it->asDouble())) {
            utils::reportSavedLoss("m_counts " + it.name() + " is not a number; the stack is left out");
            continue;
        }
        // Clamped while still a double, since converting an out-of-range double to an integer is
        // undefined: 3000000000 becomes 2147483647.
        const double number = std::clamp(it->asDouble(), double{std::numeric_limits<std::int32_t>::min()},
                                         double{std::numeric_limits<std::int32_t>::max()});
        const std::int32_t count = it->isInt() ? it->asInt() : static_cast<std::int32_t>(number);
        // Only a lost fraction is reported here: 2.7 is cut to 2 with a line, while 2.0 or a
        // clamped value passes silently.
        if (!it->isIntegral() && number == it->asDouble() && static_cast<double>(count) != number) {
            char written[32];
            std::snprintf(written, sizeof written, "%g", number);
            utils::reportSavedValue("m_counts " + it.name() + " " + written + " is not a whole number; " +
                                    std::to_string(count) + " is kept");
        }
        m_counts[item] = count;
    }
    // Summed from the finished map, so two names that give the same Id count once, with the last
    // value read.
    for (const auto& [item, count] : m_counts) {
        m_present.insert(item);
        m_total = saturatingAdd(m_total, count);
    }
}

} // namespace zorva
