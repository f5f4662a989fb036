#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/Inventory.h"
#include "game/state/Purchase.h"

namespace tb {
class TBWidget;
}

namespace zorva {

class GameState;

// What a ship or a ship's uniform costs in goods: its lines in a fixed order
// (soft currency, the item "currency", first; then by Id), what the player
// holds of each and whether all is there. The crafting and the
// uniforms windows share it; the purchase itself is the state's
// (Purchase::craftedShip, Purchase::uniform).
class ShipRecipe {
public:
    struct Line {
        grelt::Id item;
        std::int32_t needed = 0;
    };

    explicit ShipRecipe(const Inventory& goods);

    const std::vector<Line>& lines() const { return m_lines; }
    // Soft currency for "currency", else the player's stacked items.
    static std::int64_t held(grelt::Id item);
    // Every line held in full; true for an empty recipe.
    bool isCovered() const;
    // The lines as resource widgets, replacing the layout's children.
    void fillLines(tb::TBWidget* layout) const;
    // One report line per recipe item the goods catalog lacks ("currency"
    // aside); the screen still opens.
    void reportUnknownGoods(const char* screen) const;

private:
    std::vector<Line> m_lines;
};

} // namespace zorva
