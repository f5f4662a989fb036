/*
 * Makes the catalog enumerations, the currency class with its maker function and the trail
 * parameters known to a Squirrel VM through Sqrat. The enumerations go into the constant table,
 * MakeCurrency and the trail class into the root's zorva table, and GameCurrency into no table.
 * The last function runs all the registrations and hands one zorva table to those that need it.
 */
#include "game/database/CatalogScriptApi.h"

#include <glm/vec4.hpp>

#include "game/database/GameCurrency.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/MissionDescription.h"
#include "game/database/PlayerShipDescription.h"
#include "game/database/TrailsCreationParams.h"
#include "game/database/WeaponDescription.h"
#include "sqrat.h"

namespace zorva {

namespace {

// The explicit cast works for scoped enums too, which do not turn into integers by themselves.
template <class E>
constexpr SQInteger value(E e) {
    return static_cast<SQInteger>(e);
}

} // namespace

// Member order follows the script API's own listing of each enumeration.
void registerCatalogEnumerations(HSQUIRRELVM vm) {
    // The quoted names are what scripts write; the numbers come from the C++ enums. A changed C++
    // value reaches scripts compiled after registration, while a script compiled earlier keeps the
    // number put into it.
    Sqrat::ConstTable constants(vm);
    constants.Enum("WeaponKind", Sqrat::Enumeration(vm)
                                     .Const("MissileLauncher", value(WeaponKind::MissileLauncher))
                                     .Const("Projectile", value(WeaponKind::Projectile))
                                     .Const("Laser", value(WeaponKind::Laser)));
    constants.Enum("ItemType", Sqrat::Enumeration(vm)
                                   .Const("PRIMARY_WEAPON", value(ItemType::PRIMARY_WEAPON))
                                   .Const("SECONDARY_WEAPON", value(ItemType::SECONDARY_WEAPON))
                                   .Const("EQUIPMENT", value(ItemType::EQUIPMENT))
                                   .Const("ORE", value(ItemType::ORE))
                                   .Const("NPC_LOOT", value(ItemType::NPC_LOOT)));
    constants.Enum("ItemFlag", Sqrat::Enumeration(vm)
                                   .Const("EQUIPPABLE", value(ItemFlag::EQUIPPABLE))
                                   .Const("USELESS", value(ItemFlag::USELESS))
                                   .Const("CAN_BUY_IN_SHOP", value(ItemFlag::CAN_BUY_IN_SHOP))
                                   .Const("CANT_SELL", value(ItemFlag::CANT_SELL)));
    constants.Enum("ShipUpgrade", Sqrat::Enumeration(vm)
                                      .Const("ARMOR", value(ShipUpgrade::ARMOR))
                                      .Const("ACCELERATION", value(ShipUpgrade::ACCELERATION))
                                      .Const("MINING", value(ShipUpgrade::MINING))
                                      .Const("CARGO", value(ShipUpgrade::CARGO)));
    constants.Enum("CurrencyKind", Sqrat::Enumeration(vm).Const("SOFT", value(CurrencyKind::SOFT)));
    constants.Enum("MissionType", Sqrat::Enumeration(vm)
                                      .Const("BATTLE", value(MissionType::BATTLE))
                                      .Const("MINING", value(MissionType::MINING)));
    constants.Enum("MissionKind", Sqrat::Enumeration(vm)
                                      .Const("MAIN", value(MissionKind::MAIN))
                                      .Const("FREE_HUNT", value(MissionKind::FREE_HUNT))
                                      .Const("EXPLORATION", value(MissionKind::EXPLORATION))
                                      .Const("MINING", value(MissionKind::MINING)));
}

// Finds the table or makes it, so separate registrations add to the same one. A slot that holds
// something other than a table is bound anew.
Sqrat::Table zorvaScriptTable(HSQUIRRELVM vm) {
    Sqrat::RootTable root(vm);
    Sqrat::Object existing = root.RawGetSlot("zorva");
    if (existing.GetType() == OT_TABLE) return Sqrat::Table(existing);
    Sqrat::Table table(vm);
    // Sqrat::Table refers to the script object, so names the caller adds later show up under the
    // root's zorva as well.
    root.Bind("zorva", table);
    return table;
}

void registerCurrencyClass(HSQUIRRELVM vm) {
    // Sqrat has to know the class before a script calls MakeCurrency, or the returned value could
    // not become a script instance.
    Sqrat::Class<GameCurrency> currency(vm, "GameCurrency");
    // Getters without setters: scripts can read kind and amount but not assign them.
    currency.Prop("kind", [](const GameCurrency& c) { return value(c.kind); })
        .Prop("amount", [](const GameCurrency& c) { return static_cast<SQInteger>(c.amount); });
}

void registerCurrencyFunction(Sqrat::Table& zorva) {
    // Scripts hand the kind over as a plain integer, since CurrencyKind names are numbers once
    // compiled; the casts bring it back to the enum.
    zorva.Func("MakeCurrency", [](SQInteger amount, SQInteger kind) {
        return MakeCurrency(amount, static_cast<CurrencyKind>(static_cast<std::int32_t>(kind)));
    });
}

void registerTrailsClass(Sqrat::Table& zorva) {
    Sqrat::Class<TrailsCreationParams> trails(zorva.GetVM(), "TrailsCreationParams");
    trails.Ctor<>()
        .Var("startColor", &TrailsCreationParams::startColor)
        .Var("endColor", &TrailsCreationParams::endColor)
        .Var("startWidth", &TrailsCreationParams::startWidth)
        .Var("endWidth", &TrailsCreationParams::endWidth)
        .Var("emitNextAtDist", &TrailsCreationParams::emitNextAtDist)
        .Var("pointsCount", &TrailsCreationParams::pointsCount)
        .Var("texturePath", &TrailsCreationParams::texturePath);
    // Puts the class in the table; without this a script has no name to construct it by.
    zorva.Bind("TrailsCreationParams", trails);
}

void registerCatalogScriptTypes(HSQUIRRELVM vm) {
    registerCatalogEnumerations(vm);
    registerCurrencyClass(vm);
    Sqrat::Table zorva = zorvaScriptTable(vm);
    registerCurrencyFunction(zorva);
    registerTrailsClass(zorva);
}

} // namespace zorva
