/*
 * Draws one weapon slot and switches it between its three looks. The constructor leaves it in the
 * unsupported look; the owning screen then calls setState or setItem, and setItem alone leads to
 * the filled state. The name, the empty text, the stars, the mark and the stored item change
 * together with the state, so a new state has to set each of them. A click on a filled slot is
 * passed to the screen.
 */
#include "game/ui/hangar/EquipmentIcon.h"

#include "game/app/GameSounds.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/InventoryItemIcon.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "tb/TBImageWidget.h"

namespace zorva {

namespace {

// The weapon's name and the "empty" text take turns in one place under
// the picture: the one not shown takes no room.
void showInPlace(tb::TBWidget* text, bool shown) {
    if (text != nullptr) text->SetVisibility(shown ? tb::WIDGET_VISIBILITY_VISIBLE : tb::WIDGET_VISIBILITY_GONE);
}

} // namespace

EquipmentIcon::EquipmentIcon(int kind, InventoryScreen* owner) : slotKind(kind), screen(owner) {
    SetAxis(tb::AXIS_Y);
    ui::loadLayout(this, "data/gui/hangar/equipment_icon.tb.txt");
    stars = GetWidgetByID(tb::TBID("stars_layout"));
    utils::setVisible(stars, false);
    if (tb::TBWidget* kindText = GetWidgetByID(tb::TBID("item_kind"))) {
        kindText->SetText(translate(tb::TBID(kind == kPrimarySlot ? "WEAPON" : "MISSILES")).c_str());
    }
    nameText = GetWidgetByID(tb::TBID("txt_weapon_id"));
    emptyText = GetWidgetByID(tb::TBID("txt_empty"));
    preview = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("image_preview"));
    icon = GetWidgetByID(tb::TBID("icon"));
    showInPlace(nameText, false);
    if (emptyText != nullptr) {
        showInPlace(emptyText, true);
        emptyText->SetSkinBg(tb::TBID("RedText"));
        emptyText->SetText(translate(tb::TBID("UNSUPPORTED_BY_SHIP")).c_str());
    }
    // The frame answers a key press with the same click event as a tap, so OnEvent needs no key
    // handling.
    if (icon != nullptr) icon->SetClickByKey(true);
}

EquipmentIcon::~EquipmentIcon() = default;

void EquipmentIcon::setState(int value) {
    state = value;
    if (value == kEmpty) {
        utils::setNotificationIcon(icon, false);
        utils::setVisible(stars, false);
        showInPlace(emptyText, true);
        showInPlace(nameText, false);
        if (preview != nullptr) preview->SetImage(tb::TBImage());
        if (emptyText != nullptr) {
            emptyText->SetSkinBg(tb::TBID("LightYellowText"));
            emptyText->SetText(translate(tb::TBID("EMPTY")).c_str());
        }
        // Frees the stored copy, so a pointer taken earlier from getItem is no longer valid after
        // this.
        item.reset();
    } else if (value == kUnsupported && icon != nullptr) {
        // The unsupported text was already put up by the constructor; what is left is to keep
        // keyboard and game-pad focus off the slot.
        icon->SetIsFocusable(false);
    }
}

void EquipmentIcon::setItem(const UniquePlayerItem& weapon) {
    const ShopItemInfo* goods = weapon.getGoods();
    if (preview != nullptr) preview->SetImage(goods != nullptr ? goods->getIconTexturePath().c_str() : "");
    if (nameText != nullptr) {
        showInPlace(nameText, true);
        // An item without catalog goods still gets a label: its own id as text.
        nameText->SetText(goods != nullptr ? goods->getName().c_str() : weapon.m_name.toString().c_str());
    }
    showInPlace(emptyText, false);
    // The slot keeps its own copy, so the caller's object need not outlive the call. getItem
    // returns this copy until the next setItem or setState(kEmpty) replaces or frees it.
    item = std::make_unique<UniquePlayerItem>(weapon);
    state = kFilled;
    utils::setVisible(stars, true);
    showUpgradeStars(stars, weapon.m_upgradeLevel);
    utils::setNotificationIcon(icon, weapon.canUpgrade());
    if (icon != nullptr) icon->SetIsFocusable(true);
}

bool EquipmentIcon::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK) {
        // The mark goes on a click in whatever state the slot is; the next setItem puts it back if
        // the weapon can still be upgraded.
        utils::setNotificationIcon(icon, false);
        if (state == kFilled && item) {
            GameSounds::playSound("event:/CommonSounds/click_2");
            if (screen != nullptr) screen->selectEquipmentSlot(this);
            return true;
        }
    }
    return tb::TBLayout::OnEvent(ev);
}

} // namespace zorva
