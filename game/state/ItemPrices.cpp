/*
 * Works out what selling or scaling a price yields, and asks the script what a weapon upgrade
 * costs. Both selling and scaling go through sellShare, which does the rounding for one unit;
 * stacks multiply that result afterwards. Nothing is stored here: each call reads the goods
 * catalog or the script afresh.
 */
#include "game/state/ItemPrices.h"

#include <limits>

#include "game/app/GameServices.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/state/ScriptData.h"

namespace zorva {

namespace {

constexpr grelt::Id kLootBox{"loot_box_1"};

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        // An overflowing product has no zero factor, so the signs alone tell which end it passed.
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
    }
    return product;
}

} // namespace

WeaponUpgradeResources GetWeaponUpgradeResources(grelt::Id weapon, std::int32_t level) {
    WeaponUpgradeResources resources;
    const ScriptValue answer = callScriptFunction("GetWeaponUpgradeResources", weapon, level);
    if (answer.type() != OT_TABLE) return resources;
    if (const GameCurrency* price = answer.get("price").instanceOf<GameCurrency>()) resources.price = *price;
    resources.resource = kLootBox;
    resources.resourceCount = answer.get("loot_box_1").toInt32();
    return resources;
}

std::int64_t sellShare(const GameCurrency& price, float factor) {
    if (price.amount <= 0 || price.kind != CurrencyKind::SOFT) return 0;
    // Single precision holds whole numbers exactly only up to 16777216, so larger amounts may come
    // back slightly rounded. A NaN fails the comparison below and gives 1.
    const float scaled = static_cast<float>(price.amount) * factor;
    // Past the 64-bit range (a large factor) the share stops at the largest amount.
    if (!(scaled < 9.2e18f)) return scaled > 0.0f ? std::numeric_limits<std::int64_t>::max() : 1;
    const auto share = static_cast<std::int64_t>(scaled);
    return share < 1 ? 1 : share;
}

GameCurrency getStackItemSellPrice(grelt::Id item, std::int32_t count) {
    const GameDatabase* database = services().database;
    const GoodsCatalog* goods = database ? database->getGoodsCatalog() : nullptr;
    const ShopItemInfo* info = goods ? goods->find(item) : nullptr;
    std::int64_t perUnit = 0;
    if (info != nullptr) {
        if (info->type == ItemType::ORE) {
            perUnit = info->price.amount;
        } else {
            // Rounded per unit, before the count: at half, a price of 5 gives 2, so three units
            // sell for 6, not 7.
            perUnit = sellShare(info->price, item == kLootBox ? 0.15f : 0.5f);
        }
    }
    return MakeCurrency(saturatingMultiply(perUnit, count), CurrencyKind::SOFT);
}

GameCurrency scaleCurrency(const GameCurrency& price, float factor) {
    // Checked before the kind, so an empty price keeps its own kind.
    if (price.amount <= 0) return GameCurrency{0, price.kind};
    if (price.kind != CurrencyKind::SOFT) return GameCurrency();
    return GameCurrency{sellShare(price, factor), CurrencyKind::SOFT};
}

} // namespace zorva
