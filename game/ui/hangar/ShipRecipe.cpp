/*
 * Turns a recipe's goods into sorted lines and compares them with what the player holds. The lines
 * are fixed at construction, while the held amounts are read from the game state at each call, so
 * isCovered and fillLines follow the current inventory without a new recipe.
 */
#include "game/ui/hangar/ShipRecipe.h"

#include <algorithm>
#include <string>

#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/gameplay/LoaderReports.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/common/CraftResourceNeededWidget.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

namespace {
const grelt::Id kCurrency = Purchase::kCurrencyItem;
constexpr const char* kLineLayout = "data/gui/hangar/craft_resource_needed_widget.tb.txt";
} // namespace

ShipRecipe::ShipRecipe(const Inventory& goods) {
    for (const auto& [item, count] : goods.getItems()) m_lines.push_back({item, count});
    std::sort(m_lines.begin(), m_lines.end(), [](const Line& a, const Line& b) {
        // When exactly one of the two is the currency it goes first; otherwise the Ids decide.
        // Comparing an item with itself gives false, as std::sort requires.
        if ((a.item == kCurrency) != (b.item == kCurrency)) return a.item == kCurrency;
        return a.item < b.item;
    });
}

std::int64_t ShipRecipe::held(grelt::Id item) {
    const GameState* state = ui::gameState();
    // Without a game state nothing is held, so a line that needs 1 or more is not covered.
    if (state == nullptr) return 0;
    if (item == kCurrency) return state->getCurrency(CurrencyKind::SOFT).getAmount();
    return state->m_playerInventory ? state->m_playerInventory->m_otherItems.getItemCount(item) : 0;
}

bool ShipRecipe::isCovered() const {
    return std::all_of(m_lines.begin(), m_lines.end(), [](const Line& line) { return held(line.item) >= line.needed; });
}

void ShipRecipe::fillLines(tb::TBWidget* layout) const {
    if (layout == nullptr) return;
    utils::deleteAllChildren(layout);
    for (const Line& line : m_lines) {
        // The widget takes an int while amounts are 64-bit: 3,000,000,000 is shown as
        // 2,147,483,647 instead of wrapping to a negative number. The needed count is 32-bit, so
        // the cap cannot make a covered line look short.
        const auto owned = static_cast<int>(std::min<std::int64_t>(held(line.item), INT32_MAX));
        layout->AddChild(new CraftResourceNeededWidget(line.item, owned, line.needed, kLineLayout));
    }
}

void ShipRecipe::reportUnknownGoods(const char* screen) const {
    const GameDatabase* database = ui::database();
    const GoodsCatalog* goods = database != nullptr ? database->getGoodsCatalog() : nullptr;
    for (const Line& line : m_lines) {
        if (line.item == kCurrency || (goods != nullptr && goods->find(line.item) != nullptr)) continue;
        reportLoaderProblem(screen, "the recipe names goods the catalog lacks (" + line.item.toString() + ")");
    }
}

} // namespace zorva
