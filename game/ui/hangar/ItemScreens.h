#pragma once

#include "engine/core/Id.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/common/UiServices.h"

namespace zorva::item_screens {

// What the item screens share: a goods record and the player's items, each
// null while the database, the record or the game state is missing.
inline const ShopItemInfo* goodsOf(grelt::Id goods) {
    const GameDatabase* database = ui::database();
    const GoodsCatalog* catalog = database != nullptr ? database->getGoodsCatalog() : nullptr;
    return catalog != nullptr ? catalog->find(goods) : nullptr;
}

inline PlayerInventory* playerInventory() {
    GameState* state = ui::gameState();
    return state != nullptr ? state->m_playerInventory.get() : nullptr;
}

} // namespace zorva::item_screens
