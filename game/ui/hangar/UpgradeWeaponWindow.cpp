/*
 * Shows one weapon's upgrade state and sells its next level through a confirmation popup. The
 * constructor and refresh() copy the weapon into the window, and stars, header, parameters and
 * resource needs are drawn from that copy. A click on the upgrade button opens the popup with its
 * own copy; the popup makes the purchase and, as it dies, hands its copy back to refresh() if the
 * window still exists. Price and purchase checks come from the weapon and from Purchase, while
 * this code turns their results into widgets. The layout has to be loaded before widgets are
 * looked up, both here and in the popup.
 */
#include "game/ui/hangar/UpgradeWeaponWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/database/WeaponDescription.h"
#include "game/online/ServerAccessor.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/Purchase.h"
#include "game/ui/common/CraftResourceNeededWidget.h"
#include "game/ui/common/DefaultWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ItemScreens.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidgetSafePointer.h"

namespace zorva {

namespace {

constexpr const char* kCurrencyIdPicture = "data/gui/soft_curr_hd.texture";
// fillResourceSlot tests for this id before any goods lookup, and takes the picture and name from
// fixed values instead of a shop item.
const grelt::Id kCurrencyId{"currency"};
const grelt::Id kLootBoxId{"loot_box_1"};

// Returns a temporary string, so a c_str() taken from it is valid only until the end of the same
// statement.
std::string text(const char* key) { return translate(tb::TBID(key)); }

// The popup that performs the purchase. It reaches its window through a
// safe pointer: the window may be gone when the popup closes.
class UpgradeWeaponConfirmWindow : public DefaultWindow {
public:
    UpgradeWeaponConfirmWindow(const UniquePlayerItem& weapon, UpgradeWeaponWindow* window)
        : item(weapon), owner(window) {}

    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        // Once the popup is dying, a further click must not reach upgrade() and start a second
        // purchase.
        if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr || GetIsDying()) return DefaultWindow::OnEvent(ev);
        const tb::TBID id = ev.target->GetID();
        if (id == tb::TBID("btn_cancel")) {
            Close();
            return true;
        }
        if (id == tb::TBID("btn_upgrade")) {
            upgrade();
            Close();
            return true;
        }
        return DefaultWindow::OnEvent(ev);
    }

    // Runs after a cancel as well as after a purchase. After a cancel the copy is unchanged, so
    // the refresh draws the same level again, with the current balance and counts.
    void OnDie() override {
        if (auto* window = tb::TBSafeCast<UpgradeWeaponWindow>(owner.Get())) window->refresh(item);
        DefaultWindow::OnDie();
    }

private:
    // The popup's copy goes in as the weapon to upgrade and its address as the place for the
    // result. From there on the code treats it as the upgraded weapon: the analytics level and the
    // refresh in OnDie both read it. Without a game state the outcome is NotOffered.
    void upgrade() {
        GameState* state = ui::gameState();
        // A weapon taken off (or a balance that dropped) since the window
        // opened buys nothing: the purchase checks before any payment.
        const TransactionOutcome outcome =
            state != nullptr ? Purchase::weaponUpgrade(*state, item, &item) : TransactionOutcome::NotOffered;
        // Comes before the early return so that outcomes other than Done are passed on too.
        utils::tellIfNotSaved(outcome);
        if (outcome != TransactionOutcome::Done) return;
        GameSounds::playSound("event:/Hangar/upgrade_done");
        const ShopItemInfo* goods = item.getGoods();
        logAnalyticsEvent("upgrade_weapon", {{"id", goods != nullptr ? goods->idText : item.m_name.toString()},
                                             {"to_level", std::to_string(item.m_upgradeLevel)}});
    }

    // A copy, not a reference into the window, because the window can be destroyed while the popup
    // is open.
    UniquePlayerItem item;
    tb::TBWidgetSafePointer owner;
};

} // namespace

// Each star's state is set in both directions, so a repeated call after an upgrade also lights a
// star that was dimmed. With level 2 and count 5, stars 1 and 2 are lit and 3 to 5 are disabled.
void UpgradeWeaponWindow::setStars(tb::TBWidget* root, int level, int count) {
    tb::TBWidget* stars = root != nullptr ? root->GetWidgetByID(tb::TBID("layout_stars")) : nullptr;
    if (stars == nullptr) return;
    for (int n = 1; n <= count; ++n) {
        const std::string id = "star_" + std::to_string(n);
        if (tb::TBWidget* star = stars->GetWidgetByID(tb::TBID(id.c_str()))) {
            star->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
            star->SetState(tb::WIDGET_STATE_DISABLED, n > level);
        }
    }
}

void UpgradeWeaponWindow::fillResourceSlot(tb::TBWidget* slot, grelt::Id resource, int count) {
    if (slot == nullptr) return;
    // The goods pointer stays null for the currency, which is why the lines below test the id
    // first. Another resource without goods gets an empty picture and name, but still its count.
    const ShopItemInfo* goods = resource == kCurrencyId ? nullptr : item_screens::goodsOf(resource);
    if (auto* image = slot->GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("image_resource"))) {
        image->SetImage(resource == kCurrencyId ? kCurrencyIdPicture : (goods != nullptr ? goods->iconPath.c_str() : ""));
    }
    if (tb::TBWidget* kind = slot->GetWidgetByID(tb::TBID("txt_resource_kind"))) {
        kind->SetText(resource == kCurrencyId ? text("SOFT_CURR").c_str() : (goods != nullptr ? goods->getName().c_str() : ""));
    }
    if (tb::TBWidget* amount = slot->GetWidgetByID(tb::TBID("txt_resource_count"))) {
        amount->SetText(formatThousands(count).c_str());
    }
}

// Returns false before writing to out, so a caller's texts stay as they were when the goods, the
// weapon or a matching kind is not found.
bool UpgradeWeaponWindow::describeLevel(grelt::Id goodsId, int level, ParamTexts& out) {
    const ShopItemInfo* goods = item_screens::goodsOf(goodsId);
    const GameDatabase* database = ui::database();
    const WeaponDescription* weapon = database != nullptr ? database->getWeapon(goodsId) : nullptr;
    if (goods == nullptr || weapon == nullptr) return false;
    if (goods->type == ItemType::PRIMARY_WEAPON && weapon->m_kind == WeaponKind::Projectile) {
        const ProjectileWeaponDescription gun = weapon->getProjectileGunUpgrade(level);
        // A volley's damage, as the shop shows it, so multi-shot guns agree.
        out.firstLabel = "WEAPON_UPGRADE_PARAM_DAMAGE";
        // The product is scaled by 100 and rounded to a whole number: a bullet damage of 0.5 with
        // 3 projectiles gives 150.
        out.first = formatThousands(std::llround(static_cast<double>(gun.bulletDamage) * gun.shotProjectiles * 100.0));
        out.secondLabel = "WEAPON_UPGRADE_PARAM_FIRE_RATE";
        // A shorter interval gives a higher figure: 0.25 becomes 40 and 0.5 becomes 20. An
        // interval of zero shows 0 instead of dividing by it.
        out.second = formatDecimal(gun.shotInterval != 0.0f ? 10.0 / gun.shotInterval : 0.0, 1);
        return true;
    }
    if (goods->type == ItemType::PRIMARY_WEAPON && weapon->m_kind == WeaponKind::Laser) {
        const LaserWeaponDescription laser = weapon->getLaserUpgrade(level);
        out.firstLabel = "WEAPON_UPGRADE_PARAM_DAMAGE_SEC";
        out.first = formatThousands(std::llround(static_cast<double>(laser.damagePerSec) * 100.0));
        // An empty second label is the signal on which showParams hides the second row.
        out.secondLabel.clear();
        out.second.clear();
        return true;
    }
    if (goods->type == ItemType::SECONDARY_WEAPON && weapon->m_kind == WeaponKind::MissileLauncher) {
        const MissileLauncherWeaponDescription launcher = weapon->getMissileLauncherUpgrade(level);
        out.firstLabel = "MISSILE_LAUNCHER_UPGRADE_PARAM_DAMAGE";
        out.first = formatThousands(std::llround(static_cast<double>(launcher.damage) * launcher.count * 100.0));
        out.secondLabel = "MISSILE_LAUNCHER_UPGRADE_PARAM_ROUNDS";
        out.second = formatThousands(launcher.maxMissiles);
        return true;
    }
    return false;
}

UpgradeWeaponWindow::UpgradeWeaponWindow(const UniquePlayerItem& weapon) {
    ui::loadLayout(this, "data/gui/hangar/upgrade_weapon_window.tb.txt");
    const ShopItemInfo* goods = weapon.getGoods();
    if (auto* image = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("image_preview"))) {
        image->SetImage(goods != nullptr ? goods->iconPath.c_str() : "");
    }
    // Fills in everything that depends on the level. The picture is set above because refresh()
    // does not touch it.
    refresh(weapon);
}

void UpgradeWeaponWindow::showParams(int level, bool last) {
    ParamTexts now;
    ParamTexts next;
    // A weapon that cannot be described leaves both rows with the texts they already had.
    if (!describeLevel(item.m_name, level, now)) return;
    // At the last level there is no next one to ask for, so these texts stay empty and the rows
    // show "MAX" instead.
    if (!last) describeLevel(item.m_name, level + 1, next);
    // The rows only refer to the strings in now and next, so they must not outlive this call.
    struct Row {
        const char* layout;
        const std::string& label;
        const std::string& current;
        const std::string& added;
    };
    const Row rows[] = {{"layout_param_1", now.firstLabel, now.first, next.first},
                        {"layout_param_2", now.secondLabel, now.second, next.second}};
    for (const Row& row : rows) {
        tb::TBWidget* layout = GetWidgetByID(tb::TBID(row.layout));
        if (layout == nullptr) continue;
        if (row.label.empty()) {
            layout->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
            continue;
        }
        if (tb::TBWidget* kind = layout->GetWidgetByID(tb::TBID("txt_kind"))) kind->SetText(text(row.label.c_str()).c_str());
        if (tb::TBWidget* current = layout->GetWidgetByID(tb::TBID("txt_current_value"))) {
            current->SetText(row.current.c_str());
        }
        if (tb::TBWidget* added = layout->GetWidgetByID(tb::TBID("txt_add_value"))) {
            added->SetText(last ? text("MAX").c_str() : row.added.c_str());
        }
    }
}

void UpgradeWeaponWindow::refresh(const UniquePlayerItem& weapon) {
    // Has to come first, since showParams and a later click on the button read the member, not the
    // argument.
    item = weapon;
    const int level = item.m_upgradeLevel;
    setStars(this, level, UniquePlayerItem::kMaxUpgradeLevel);
    // showParams hides a row without a label but never shows one again, so both are made visible
    // before it runs.
    utils::setVisible(GetWidgetByID(tb::TBID("layout_param_1")), true);
    utils::setVisible(GetWidgetByID(tb::TBID("layout_param_2")), true);
    tb::TBWidget* header = GetWidgetByID(tb::TBID("txt_header"));
    tb::TBWidget* learnMore = GetWidgetByID(tb::TBID("txt_learnmore"));
    if (level < UniquePlayerItem::kMaxUpgradeLevel) {
        utils::setVisible(learnMore, !ui::hasGameControllers());
        if (header != nullptr) {
            const ShopItemInfo* goods = item.getGoods();
            // The prompt names the level to be bought: a weapon at level 2 is offered level 3.
            header->SetText(formatText(text("UPGRADE_WEAPON_PROMPT"),
                                       {goods != nullptr ? goods->getName() : std::string(), std::to_string(level + 1)})
                                .c_str());
        }
        showParams(level, false);
        updateResources(item);
        return;
    }
    // This goes one way: the branch above does not bring these widgets back.
    for (const char* gone : {"layout_resources", "txt_resoures_required", "btn_upgrade"}) {
        if (tb::TBWidget* widget = GetWidgetByID(tb::TBID(gone))) widget->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    }
    if (header != nullptr) header->SetText(text("UPGRADE_IS_MAX_INFO").c_str());
    utils::setVisible(learnMore, false);
    showParams(level, true);
}

void UpgradeWeaponWindow::updateResources(const UniquePlayerItem& weapon) {
    // There is no next level to price at the maximum, so nothing is asked for or drawn.
    if (weapon.m_upgradeLevel > UniquePlayerItem::kMaxUpgradeLevel - 1) return;
    const WeaponUpgradeResources res = weapon.getNextUpgradeResources();
    const PlayerInventory* owned = item_screens::playerInventory();
    const GameState* state = ui::gameState();
    const int held = owned != nullptr ? owned->m_otherItems.getItemCount(kLootBoxId) : 0;
    const std::int64_t balance = state != nullptr ? state->getCurrency(CurrencyKind::SOFT).amount : 0;
    if (tb::TBWidget* resources = GetWidgetByID(tb::TBID("layout_resources"))) {
        // This method runs on each refresh and each show; without clearing, every run would add
        // another pair of widgets.
        utils::deleteAllChildren(resources);
        const char* layout = "data/gui/hangar/craft_resource_needed_widget_big.tb.txt";
        resources->AddChild(new CraftResourceNeededWidget(kLootBoxId, held, res.resourceCount, layout));
        // The 64-bit balance is capped before the cast so that it fits an int: 5,000,000,000 is
        // shown as 2,000,000,000. The cap affects only the display, as the button's state comes
        // from canUpgrade().
        resources->AddChild(new CraftResourceNeededWidget(kCurrencyId, static_cast<int>(std::min<std::int64_t>(balance, 2000000000)),
                                                          static_cast<int>(res.price.amount), layout));
    }
    if (tb::TBWidget* button = GetWidgetByID(tb::TBID("btn_upgrade"))) {
        button->SetState(tb::WIDGET_STATE_DISABLED, !weapon.canUpgrade());
    }
}

void UpgradeWeaponWindow::onShow() {
    FullScreenWindow::onShow();
    // Reads the balance and the held count again, since those drawn by the constructor may be out
    // of date by the time the window is shown.
    updateResources(item);
}

bool UpgradeWeaponWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr || ev.target->GetID() != tb::TBID("btn_upgrade")) {
        // Returning false leaves the event unhandled, so it can go on to the parent widgets.
        return false;
    }
    if (item.m_upgradeLevel > UniquePlayerItem::kMaxUpgradeLevel - 1) return false;
    auto* confirm = new UpgradeWeaponConfirmWindow(item, this);
    confirm->loadLayout("data/gui/hangar/upgrade_weapon_confirm.tb.txt");
    const WeaponUpgradeResources res = item.getNextUpgradeResources();
    if (tb::TBWidget* slots = confirm->GetWidgetByID(tb::TBID("layout_resources"))) {
        // The slots are found by position: the first child takes the resource and the second the
        // price. A missing child comes back as null, which fillResourceSlot ignores.
        fillResourceSlot(slots->GetChildFromIndex(0), res.resource, res.resourceCount);
        fillResourceSlot(slots->GetChildFromIndex(1), kCurrencyId, static_cast<int>(res.price.amount));
    }
    confirm->show();
    return true;
}

} // namespace zorva
