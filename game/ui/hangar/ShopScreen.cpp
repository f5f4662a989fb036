/*
 * Builds the shop from a list of goods and sells the one that is selected. A click on an item
 * button, or focus reaching it, ends in selectItem, which refreshes picture, texts, price, weapon
 * figures and lock state and then starts the animations. The buy button leads to a confirmation
 * dialog that makes the purchase, or to the not-enough-money window. Item descriptions are
 * borrowed pointers kept by the screen, its buttons and the dialog, so they must outlive all
 * three. The picture's slide runs in a task posted to the world, which may come after the screen
 * is gone and therefore checks a shared flag first.
 */
#include "game/ui/hangar/ShopScreen.h"

#include <cmath>
#include <string>

#include "game/app/GameFlow.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/database/WeaponDescription.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerLevel.h"
#include "game/state/Purchase.h"
#include "game/state/Tutorial.h"
#include "game/ui/common/CurrencyDisplay.h"
#include "game/ui/common/DefaultWindow.h"
#include "game/ui/common/FadeAnimationChain.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/ItemBoughtCongratsWindow.h"
#include "game/ui/hangar/PlayerStatsWindow.h"
#include "tb/TBButton.h"
#include "tb/TBFont.h"
#include "tb/TBImageWidget.h"
#include "tb/TBSlider.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

const grelt::Id kLootBox("loot_box_1");
const grelt::Id kScanningProbe("scanning_probe");
const grelt::Id kFlamy("ss_flamy");
// Upper limit of the dialog's quantity slider for loot boxes; other goods are held to one per
// purchase.
constexpr int kMaxLootBoxes = 50;
// The same screen number goes to tryEnqueue and tryShow, so both calls speak of the same tutorial
// screen.
constexpr std::int32_t kHangarTutorialScreen = 0;

// Turns a fraction into a whole percentage without a percent sign: 0.256 becomes 25.6 and is shown
// as 26.
std::string percentText(float value) {
    return formatThousands(std::llround(static_cast<double>(value) * 100.0));
}

// A button of the item list. Gaining the focus selects its item, so moving
// through the list with a pad or the keys shows each item as it goes.
class ShopItemButton : public tb::TBButton {
public:
    // The TB type information declared here is what lets TBSafeCast pick these buttons out from
    // other widgets in selectItem and OnEvent.
    TBOBJECT_SUBCLASS(ShopItemButton, tb::TBButton);

    explicit ShopItemButton(const ShopItemInfo* shown) : item(shown) {}

    // Sends itself a click at its centre, which travels up to ShopScreen::OnEvent like a real one.
    // A real click that also moves the focus can therefore select twice; selectItem ignores the
    // second call. Losing the focus changes nothing, so the last item stays selected.
    void OnFocusChanged(bool focused) override {
        if (!focused) return;
        tb::TBWidgetEvent click(tb::EVENT_TYPE_CLICK, GetRect().w / 2, GetRect().h / 2, true);
        click.count = 1;
        InvokeEvent(click);
    }

    // Borrowed from the list given to the screen and never null, as the constructor skips null
    // entries.
    const ShopItemInfo* item;
};

// The confirmation of a purchase; for loot boxes also the quantity.
class BuyItemDialog : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(BuyItemDialog, DefaultWindow);

    // Fills the layout and shows itself, so the caller has nothing to do after creating it. The
    // item must not be null, since its id is read at once to choose the largest quantity.
    explicit BuyItemDialog(const ShopItemInfo* bought)
        : item(bought), maxQuantity(bought->id == kLootBox ? kMaxLootBoxes : 1) {
        loadLayout("data/gui/hangar/buy_item_confirm.tb.txt");
        quantityText = GetWidgetByID(tb::TBID("txt_selling_descr"));
        slider = GetWidgetByIDAndType<tb::TBSlider>(tb::TBID("slider"));
        minusButton = GetWidgetByID(tb::TBID("btn_minus"));
        plusButton = GetWidgetByID(tb::TBID("btn_plus"));
        priceText = GetWidgetByID(tb::TBID("txt_price"));
        priceIcon = GetWidgetByID(tb::TBID("icon_price"));
        if (slider != nullptr) {
            // The range starts at 1, so a purchase of zero can't be chosen; for goods other than
            // loot boxes it is just 1 to 1.
            slider->SetLimits(1, maxQuantity);
            slider->SetValue(1);
        }
        // Goods sold singly lose the slider row and the "x 1" text; GONE also gives their space
        // back to the layout.
        if (item->id != kLootBox) {
            if (tb::TBWidget* layout = GetWidgetByID(tb::TBID("layout_slider"))) {
                layout->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
            }
            if (quantityText != nullptr) quantityText->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        }
        // Sets the total and the state of the confirm button before the dialog appears, also when
        // the layout has no slider to report a change.
        updateQuantity();
        if (tb::TBWidget* name = GetWidgetByID(tb::TBID("txt_item_id"))) {
            name->SetText(translate(tb::TBID(item->idText.c_str())).c_str());
        }
        if (auto* picture = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("icon_item"))) {
            picture->SetImage(item->iconPath.c_str());
        }
        show();
    }

    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        // The slider is tested for null because a missing slider would otherwise equal an event
        // without a target.
        if (ev.type == tb::EVENT_TYPE_CHANGED && ev.target == slider && slider != nullptr) {
            updateQuantity();
            return true;
        }
        // A closing dialog can live on for a while as it animates out. Ignoring clicks on a dying
        // one keeps a second tap on the confirm button from buying again.
        if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
            const tb::TBID id = ev.target->GetID();
            if ((ev.target == minusButton || ev.target == plusButton) && slider != nullptr) {
                // The slider holds the value within its limits, so plus at 50 stays at 50. The
                // change comes back as a CHANGED event, and that is where the quantity and the
                // price are updated.
                slider->SetValue(slider->GetValue() + (ev.target == plusButton ? 1 : -1));
                return true;
            }
            if (id == tb::TBID("btn_buy_confirm")) {
                confirm();
                return true;
            }
            if (id == tb::TBID("btn_cancel") || id == tb::TBID("btn_ok")) {
                Close();
                return true;
            }
        }
        return DefaultWindow::OnEvent(ev);
    }

private:
    // Multiplies the unit price: 3 boxes at 200 give a total of 600 in SOFT currency.
    GameCurrency totalFor(int count) const { return MakeCurrency(item->price.amount * count, CurrencyKind::SOFT); }

    // Copies the slider's value into the quantity field, from which confirm later takes the count,
    // so the total shown and the number bought agree. The confirm button is disabled when the
    // total can't be paid or there is no game state.
    void updateQuantity() {
        quantity = slider != nullptr ? slider->GetValue() : 1;
        if (quantityText != nullptr) quantityText->SetText(("x " + formatThousands(quantity)).c_str());
        const GameCurrency total = totalFor(quantity);
        showCurrencyAmount(priceText, priceIcon, total);
        const GameState* state = ui::gameState();
        if (tb::TBWidget* confirmButton = GetWidgetByID(tb::TBID("btn_buy_confirm"))) {
            confirmButton->SetState(tb::WIDGET_STATE_DISABLED, state == nullptr || !state->canAfford(total));
        }
    }

    void confirm() {
        GameState* state = ui::gameState();
        const int count = item->id == kLootBox ? quantity : 1;
        // The purchase checks the balance again: it may have dropped since
        // the quantity was chosen.
        const TransactionOutcome outcome = state != nullptr ? Purchase::goods(*state, item->id, count) : TransactionOutcome::NotOffered;
        // Only a completed purchase closes the dialog. After any other outcome it stays open with
        // the chosen quantity, and the player can try again or cancel.
        if (outcome == TransactionOutcome::Done) {
            new ItemBoughtCongratsWindow(*item);
            Close();
        } else {
            utils::tellIfNotSaved(outcome);
        }
    }

    const ShopItemInfo* item;
    tb::TBWidget* minusButton = nullptr;
    tb::TBWidget* plusButton = nullptr;
    tb::TBSlider* slider = nullptr;
    // Follows the slider through updateQuantity; stays 1 when the layout has no slider.
    int quantity = 1;
    int maxQuantity;
    tb::TBWidget* quantityText = nullptr;
    tb::TBWidget* priceText = nullptr;
    tb::TBWidget* priceIcon = nullptr;
};

} // namespace

// The widgets are looked up first because the selectItem call further down already fills them.
// Each lookup may give null when the layout lacks the widget, which is why later uses test for it.
ShopScreen::ShopScreen(const std::vector<const ShopItemInfo*>& items, grelt::World* shownIn) : world(shownIn) {
    ui::loadLayout(this, "data/gui/hangar/shop.tb.txt");
    picture = GetWidgetByIDAndType<tb::TBImageWidget>(tb::TBID("in_app_icon"));
    itemList = GetWidgetByID(tb::TBID("item_ids_layout"));
    buyButton = GetWidgetByID(tb::TBID("btn_buy"));
    lockText = GetWidgetByID(tb::TBID("txt_locked"));
    priceLayout = GetWidgetByID(tb::TBID("layout_price"));
    descriptionText = GetWidgetByID(tb::TBID("txt_descr"));
    nameText = GetWidgetByID(tb::TBID("txt_descr_item_name"));
    if (lockText != nullptr) lockText->SetVisibility(tb::WIDGET_VISIBILITY_GONE);

    const int width = ui::screenWidth();
    const int height = ui::screenHeight();
    // On screens wider than 2:1 the picture gets a fixed square of 300 dp. 2400 by 1080 is about
    // 2.22 and gets it; 1920 by 1080 is about 1.78 and keeps the layout's size. The height test
    // comes first to avoid a division by zero.
    if (picture != nullptr && height > 0 && static_cast<float>(width) / static_cast<float>(height) > 2.0f) {
        if (const tb::LayoutParams* params = picture->GetLayoutParams()) {
            const int side = ui::dp(300);
            // Works on a copy of the parameters so that settings other than the size carry over
            // unchanged.
            tb::LayoutParams wide = *params;
            wide.min_w = wide.max_w = wide.pref_w = side;
            wide.min_h = wide.max_h = wide.pref_h = side;
            picture->SetLayoutParams(wide);
        }
    }

    if (itemList != nullptr) {
        for (const ShopItemInfo* item : items) {
            if (item == nullptr) continue;
            auto* button = new ShopItemButton(item);
            // Scripted runs and the focus rows find a goods item's button by its id.
            button->SetID(tb::TBID(item->idText.c_str()));
            button->SetSkinBg(tb::TBID("ShopItemButton"));
            // One column: every button as wide as the widest.
            button->SetGravity(tb::WIDGET_GRAVITY_LEFT_RIGHT);
            button->SetText(item->getName().c_str());
            // Starts from the font the button would really use and changes only its size.
            tb::TBFontDescription font = button->GetCalculatedFontDescription();
            font.SetSize(ui::dp(26));
            button->SetFontDescription(font);
            button->SetIsFocusable(true);
            itemList->AddChild(button);
        }
    }
    // Selects the first usable item so the screen never opens half filled. With an empty list, or
    // one of nulls only, selectedItem stays null and buying does nothing.
    for (const ShopItemInfo* item : items) {
        if (item != nullptr) {
            selectItem(item);
            break;
        }
    }

    simpleEventSubscription = ui::subscribe(this, &ShopScreen::onSimpleEvent);

    if (GameState* state = ui::gameState(); state != nullptr && state->m_tutorial != nullptr) {
        state->m_tutorial->tryEnqueue(grelt::Id("TUTORIAL_STAGE_SHOP"), kHangarTutorialScreen);
        // Showing is left to a later update of the world. The task looks the game state up again,
        // as it may have changed by then, and captures nothing of the screen, so it needs no check
        // that the screen still exists.
        ui::postToWorld(world, [] {
            if (GameState* now = ui::gameState(); now != nullptr && now->m_tutorial != nullptr) {
                now->m_tutorial->tryShow(kHangarTutorialScreen);
            }
        });
    }
}

// Clears the shared flag before anything else goes, so a picture task still waiting in the world
// returns without touching the screen.
ShopScreen::~ShopScreen() {
    *alive = false;
    // The running slide holds this screen as its listener, so it is stopped while the screen can
    // still receive OnAnimationStop.
    if (pictureAnimation != nullptr) tb::TBAnimationManager::AbortAnimation(pictureAnimation, true);
    pictureAnimation = nullptr;
    simpleEventSubscription = {};
    descriptionFade.reset();
}

void ShopScreen::selectItem(const ShopItemInfo* item) {
    // Makes repeated clicks and focus changes on the same item harmless: without it each would
    // restart the slide and the text fade.
    if (item == nullptr || item == selectedItem) return;
    selectedItem = item;
    if (itemList != nullptr) {
        // Goes through all buttons, not just the old and the new one, so exactly the buttons of
        // this item end up selected.
        for (tb::TBWidget* child = itemList->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            if (auto* button = tb::TBSafeCast<ShopItemButton>(child)) {
                button->SetState(tb::WIDGET_STATE_SELECTED, button->item == item);
            }
        }
    }
    if (picture != nullptr) picture->SetImage(item->iconPath.c_str());
    if (nameText != nullptr) nameText->SetText(item->getName().c_str());
    if (descriptionText != nullptr) descriptionText->SetText(item->getDescription().c_str());
    // The label also tells whether the player can pay, so onSimpleEvent repeats this step when the
    // balance changes.
    if (tb::TBWidget* price = utils::childById(priceLayout, "txt_price")) {
        utils::setPriceLabelAffordable(price, utils::childById(priceLayout, "icon_price"), item->price);
    }
    showWeaponParameters(*item);
    showLockState(*item);
    animateSelectedItem();
    animateDescription();
}

// Shows up to two figures for a weapon at upgrade level 1. Both rows are made visible first,
// because the item before may have hidden one or both, and are hidden again where there is nothing
// to show.
void ShopScreen::showWeaponParameters(const ShopItemInfo& item) {
    tb::TBWidget* rows[2] = {GetWidgetByID(tb::TBID("weapon_param_1")), GetWidgetByID(tb::TBID("weapon_param_2"))};
    for (tb::TBWidget* row : rows) utils::setVisible(row, true);
    // Writes a translated label and a value into one row and skips whatever the layout doesn't
    // have.
    const auto write = [](tb::TBWidget* row, const char* key, const std::string& value) {
        if (row == nullptr) return;
        if (tb::TBWidget* kind = row->GetWidgetByID(tb::TBID("txt_kind"))) kind->SetText(translate(tb::TBID(key)).c_str());
        if (tb::TBWidget* text = row->GetWidgetByID(tb::TBID("txt_current_value"))) text->SetText(value.c_str());
    };
    // Only a weapon has figures; any other goods (ore, loot, equipment such
    // as the scanning probe) shows none rather than those of the item shown
    // before it.
    const GameDatabase* database = ui::database();
    const bool weaponItem = item.type == ItemType::PRIMARY_WEAPON || item.type == ItemType::SECONDARY_WEAPON;
    const WeaponDescription* weapon = weaponItem && database != nullptr ? database->getWeapon(item.id) : nullptr;
    if (weapon == nullptr) {
        for (tb::TBWidget* row : rows) utils::setVisible(row, false);
        return;
    }
    // A laser has a single figure, damage per second, so the second row is hidden.
    if (item.type == ItemType::PRIMARY_WEAPON && weapon->m_kind == WeaponKind::Laser) {
        write(rows[0], "WEAPON_UPGRADE_PARAM_DAMAGE_SEC", percentText(weapon->getLaserUpgrade(1).damagePerSec));
        utils::setVisible(rows[1], false);
    } else if (item.type == ItemType::PRIMARY_WEAPON && weapon->m_kind == WeaponKind::Projectile) {
        // Damage counts a whole shot: 4 projectiles of 0.05 each make 0.2, shown as 20.
        const ProjectileWeaponDescription gun = weapon->getProjectileGunUpgrade(1);
        write(rows[0], "WEAPON_UPGRADE_PARAM_DAMAGE",
              percentText(gun.bulletDamage * static_cast<float>(gun.shotProjectiles)));
        // The rate is the inverse of the interval, scaled by ten: an interval of 4 is shown as
        // 2.5.
        write(rows[1], "WEAPON_UPGRADE_PARAM_FIRE_RATE", formatDecimal(10.0 / static_cast<double>(gun.shotInterval), 1));
    } else if (item.type == ItemType::SECONDARY_WEAPON && weapon->m_kind == WeaponKind::MissileLauncher) {
        // As with the guns, damage is for everything launched at once: 3 missiles of 0.5 make 1.5,
        // shown as 150.
        const MissileLauncherWeaponDescription launcher = weapon->getMissileLauncherUpgrade(1);
        write(rows[0], "MISSILE_LAUNCHER_UPGRADE_PARAM_DAMAGE",
              percentText(launcher.damage * static_cast<float>(launcher.count)));
        write(rows[1], "MISSILE_LAUNCHER_UPGRADE_PARAM_ROUNDS", formatThousands(launcher.maxMissiles));
    } else {
        // Reached when the weapon's kind has no figures here or doesn't fit the item's type; no
        // row may keep older text.
        for (tb::TBWidget* row : rows) utils::setVisible(row, false);
    }
}

void ShopScreen::showLockState(const ShopItemInfo& item) {
    // Every item starts buyable, so a lock shown for the item before never
    // stays on one that has no rule of its own.
    if (buyButton != nullptr) buyButton->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
    if (lockText != nullptr) lockText->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
    // Puts the reason in place of the buy button, so the two are never visible together.
    const auto lock = [this](const std::string& text) {
        if (buyButton != nullptr) buyButton->SetVisibility(tb::WIDGET_VISIBILITY_GONE);
        if (lockText != nullptr) {
            lockText->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
            lockText->SetText(text.c_str());
        }
    };
    const GameState* state = ui::gameState();
    if (item.type == ItemType::PRIMARY_WEAPON || item.type == ItemType::SECONDARY_WEAPON) {
        const GameDatabase* database = ui::database();
        const WeaponDescription* weapon = database != nullptr ? database->getWeapon(item.id) : nullptr;
        // A weapon the database doesn't know has a requirement of 0 and isn't locked by level.
        const int required = weapon != nullptr ? weapon->getLevelRequired() : 0;
        // Without a game state the level counts as 0, so any positive requirement locks the
        // weapon.
        const int level = state != nullptr && state->m_level != nullptr ? state->m_level->getLevel() : 0;
        // Reaching the required level is enough: with a requirement of 5, level 4 is locked and
        // level 5 can buy.
        if (required > level) lock(formatText(translate(tb::TBID("LEVEL_REQUIRED")), {std::to_string(required)}));
    } else if (item.id == kScanningProbe && (state == nullptr || !state->isLocationComplete(kFlamy))) {
        lock(translate(tb::TBID("UNLOCK_EXPLORATION_FIRST")));
    }
}

// Slides the picture in from the right while it fades in. It is hidden at once but moved only in a
// later update, because during construction the layout has not given it its place yet. INVISIBLE,
// unlike GONE, keeps its slot reserved meanwhile.
void ShopScreen::animateSelectedItem() {
    if (picture == nullptr) return;
    picture->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
    ui::postToWorld(world, [this, stillHere = alive] {
        // The flag is a shared copy that outlives the screen, and it has to be tested before the
        // member: once it is false, even reading picture would touch freed memory.
        if (!*stillHere || picture == nullptr) return;
        picture->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
        // A quick change of selection can find the last slide still running; two slides at once
        // would both set the picture's rectangle.
        if (pictureAnimation != nullptr) tb::TBAnimationManager::AbortAnimation(pictureAnimation, true);
        pictureAnimation = nullptr;
        const tb::TBRect now = picture->GetRect();
        // The resting place is worked out once only. With a slot at y 100 and a height of 200 it
        // is y 80; working it out again from the raised picture would give 60, and the picture
        // would climb with each selection.
        if (!picturePlaced) {
            // Raised a little above its slot, never to the left of it: the
            // item buttons end where the slot begins.
            pictureRest = tb::TBRect(now.x, now.y - now.h / 10, now.w, now.h);
            picturePlaced = true;
        }
        // Starts two picture widths to the right of its rest: x 50 with a width of 300 starts at
        // 650.
        const tb::TBRect from(pictureRest.x + 2 * pictureRest.w, pictureRest.y, pictureRest.w, pictureRest.h);
        auto* slide = new tb::TBWidgetAnimationRect(picture, from, pictureRest);
        // The animation manager deletes a finished slide, so the listener call is needed to clear
        // pictureAnimation before it dangles.
        slide->AddListener(this);
        pictureAnimation = slide;
        tb::TBAnimationManager::StartAnimation(slide, tb::ANIMATION_CURVE_SLOW_DOWN, 450.0);
        // The false keeps the widget alive when the fade ends. No pointer to the fade is kept, as
        // nothing here needs to stop it.
        auto* fade = new tb::TBWidgetAnimationOpacity(picture, 0.001f, 1.0f, false);
        tb::TBAnimationManager::StartAnimation(fade, tb::ANIMATION_CURVE_LINEAR, 280.0);
    });
}

// Replaces the chain of the item before, whose destruction follows the building of the new one.
// The click sound is attached to each step of the chain.
void ShopScreen::animateDescription() {
    std::vector<tb::TBWidget*> parts;
    PlayerStatsWindow::collectFadeWidgets(this, parts);
    descriptionFade = std::make_unique<FadeAnimationChain>(parts, tb::ANIMATION_CURVE_SPEED_UP, 100.0);
    descriptionFade->onStep = [] { GameSounds::playSound("event:/CommonSounds/click_1"); };
}

// Tests the price of a single unit; the dialog tests the total for larger quantities. Without a
// game state nothing counts as affordable and the not-enough-money window opens.
void ShopScreen::buySelectedItem() {
    if (selectedItem == nullptr) return;
    const GameState* state = ui::gameState();
    if (state != nullptr && state->canAfford(selectedItem->price)) {
        new BuyItemDialog(selectedItem);
    } else {
        new NotEnoughMoneyWindow(selectedItem->price, openCurrencyStore);
    }
}

bool ShopScreen::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr) return FullScreenWindow::OnEvent(ev);
    if (ev.target == buyButton && buyButton != nullptr) {
        buySelectedItem();
        return true;
    }
    if (auto* button = tb::TBSafeCast<ShopItemButton>(ev.target)) {
        selectItem(button->item);
        // Returning false leaves the click unhandled, so it goes on to the parent widgets after
        // the selection.
        return false;
    }
    return FullScreenWindow::OnEvent(ev);
}

void ShopScreen::onHide() { HudNotification::hide(); }

// Compares before clearing, so the end of an older slide can't wipe the pointer to the one now
// running.
void ShopScreen::OnAnimationStop(tb::TBAnimationObject* animation, bool) {
    if (animation == pictureAnimation) pictureAnimation = nullptr;
}

// Only the price label depends on the balance here, so the rest of the screen is left alone and no
// animation restarts.
void ShopScreen::onSimpleEvent(const events::SimpleEvent& event) {
    if (event.id != events::simple_event::CURRENCY_CHANGED || selectedItem == nullptr) return;
    if (tb::TBWidget* price = utils::childById(priceLayout, "txt_price")) {
        utils::setPriceLabelAffordable(price, utils::childById(priceLayout, "icon_price"), selectedItem->price);
    }
}

} // namespace zorva
