/*
 * Turns one inventory item into a grid cell and a click on that cell into a selection in its
 * screen. A new cell starts blank and cannot take the focus; setUniqueItem or setStackItem then
 * fills in picture, name and mark and lets it be focused. Each of the two clears what the other
 * stored, so uniqueItem and goodsId are not both set. The mark is drawn from the player's sets of
 * new items, and a click takes the item out of its set before the screen is told.
 */
#include "game/ui/hangar/InventoryItemIcon.h"

#include <string>

#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ItemScreens.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"

namespace zorva {

void showUpgradeStars(tb::TBWidget* stars, int level) {
    if (stars == nullptr) return;
    // Each star found is set either way, so a cell shown again with a lower level dims the
    // surplus. With level 3, stars 1 to 3 are enabled and 4 and 5 disabled.
    for (int n = 1; n <= UniquePlayerItem::kMaxUpgradeLevel; ++n) {
        const std::string id = "star_" + std::to_string(n);
        if (tb::TBWidget* star = stars->GetWidgetByID(tb::TBID(id.c_str()))) {
            star->SetState(tb::WIDGET_STATE_DISABLED, n > level);
        }
    }
}

InventoryItemIcon::InventoryItemIcon(InventoryScreen* owner) : screen(owner) {
    ui::loadLayout(this, "data/gui/hangar/shop_icon.tb.txt");
    SetSkinBg(tb::TBID("ShopItemSlotBack"));
    preview = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("img_preview"));
    countText = GetWidgetByID(tb::TBID("txt_count"));
    nameText = GetWidgetByID(tb::TBID("txt_unique_item_id"));
    utils::setVisible(preview, false);
    utils::setVisible(countText, false);
    utils::setVisible(nameText, false);
    utils::setVisible(GetWidgetByID(tb::TBID("stars_layout")), false);
    SetIsFocusable(false);
    SetClickByKey(true);
}

InventoryItemIcon::~InventoryItemIcon() = default;

void InventoryItemIcon::showPreview(grelt::Id goods) {
    // The goods id names the cell, so focus rows and scripted runs can find
    // it (a weapon's first cell answers for its goods).
    SetID(tb::TBID(goods.getId()));
    if (preview == nullptr) return;
    preview->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
    const ShopItemInfo* info = item_screens::goodsOf(goods);
    // Without a record or a picture file the image stays empty.
    preview->SetImage(info != nullptr ? info->getIconTexturePath().c_str() : "");
}

void InventoryItemIcon::setUniqueItem(const UniquePlayerItem& item) {
    showPreview(item.m_name);
    // The cell keeps its own copy of the weapon, so a later upgrade does not show until the cell
    // is filled again.
    uniqueItem = std::make_unique<UniquePlayerItem>(item);
    goodsId = grelt::Id();
    utils::setVisible(countText, false);
    count = 0;
    if (nameText != nullptr) {
        nameText->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        const ShopItemInfo* info = item_screens::goodsOf(item.m_name);
        nameText->SetText(info != nullptr ? info->getName().c_str() : item.m_name.toString().c_str());
    }
    tb::TBWidget* stars = GetWidgetByID(tb::TBID("stars_layout"));
    utils::setVisible(stars, true);
    showUpgradeStars(stars, item.m_upgradeLevel);
    const PlayerInventory* owned = item_screens::playerInventory();
    utils::setNotificationIcon(this, owned != nullptr && owned->m_newUniqueItems.count(item.m_id) != 0);
    SetIsFocusable(true);
}

void InventoryItemIcon::setStackItem(grelt::Id goods, int units) {
    showPreview(goods);
    if (nameText != nullptr) {
        nameText->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        nameText->SetText(translate(goods.getId()).c_str());
    }
    uniqueItem.reset();
    goodsId = goods;
    if (countText != nullptr) {
        countText->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        countText->SetText(formatThousands(units).c_str());
    }
    // The plain number is kept beside the formatted text because the sell popup is given it
    // through getCount.
    count = units;
    const PlayerInventory* owned = item_screens::playerInventory();
    utils::setNotificationIcon(this, owned != nullptr && owned->m_newOtherItems.count(goods) != 0);
    SetIsFocusable(true);
}

bool InventoryItemIcon::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK) return false;
    // Done without asking the sets: the screen empties the set of the page it shows while the
    // cells keep their drawn marks, so the set may no longer hold this item.
    utils::setNotificationIcon(this, false);
    if (PlayerInventory* owned = item_screens::playerInventory()) {
        if (uniqueItem && owned->m_newUniqueItems.count(uniqueItem->m_id) != 0) {
            owned->markUniqueItemSeen(uniqueItem->m_id);
        }
        if (!goodsId.empty() && owned->m_newOtherItems.count(goodsId) != 0) owned->markOtherItemSeen(goodsId);
    }
    // A click on a padding cell is left unhandled and makes no sound.
    if (isEmpty()) return false;
    GameSounds::playSound("event:/CommonSounds/click_2");
    if (screen != nullptr) screen->selectItem(this);
    return true;
}

void InventoryItemIcon::OnFocusChanged(bool focused) {
    if (!focused) return;
    for (tb::TBWidget* up = GetParent(); up != nullptr; up = up->GetParent()) {
        auto* page = tb::TBSafeCast<tb::TBLayout>(up);
        // The row layouts between cell and page run along X, so the first Y layout met on the way
        // up is the page.
        if (page == nullptr || page->GetAxis() != tb::AXIS_Y) continue;
        // The first row in focus shows the top of its page; a later one is
        // scrolled into view, so pad and keys never leave the focus unseen.
        if (row <= 1) {
            // Grid rows count from 1; a cell that was never given a row has -1 and lands here too.
            page->SetOverflowScroll(0);
            return;
        }
        int x = 0;
        int top = 0;
        ConvertToRoot(x, top);
        int pageX = 0;
        int pageTop = 0;
        page->ConvertToRoot(pageX, pageTop);
        const int above = top - pageTop;
        // With the page top at 100 and 300 high, a cell at 350 and 80 high gives above 250 and
        // below 250 + 80 - 300 = 30, so the page scrolls 30 further. A cell wholly in view gives
        // no positive below and no negative above.
        const int below = above + GetRect().h - page->GetRect().h;
        if (above < 0) page->SetOverflowScroll(page->GetOverflowScroll() + above);
        if (below > 0) page->SetOverflowScroll(page->GetOverflowScroll() + below);
        return;
    }
}

} // namespace zorva
