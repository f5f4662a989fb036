#include "shell/linux/testing/WindowShowcase.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/gui/GuiManager.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/flow/GameController.h"
#include "game/app/GameServices.h"
#include "game/online/IAPHelpers.h"
#include "game/online/InAppPurchases.h"
#include "game/online/PlatformServices.h"
#include "game/online/SocialGamingHelpers.h"
#include "game/level/GamepadTutorialOverlay.h"
#include "game/scenes/LootBoxAnimation.h"
#include "game/state/GameState.h"
#include "game/ui/common/CraftResourceNeededWidget.h"
#include "game/ui/common/FreehuntEliteEnemyWidget.h"
#include "game/ui/common/FreehuntMatchResults.h"
#include "game/ui/common/GameIntro.h"
#include "game/ui/common/GameOutro.h"
#include "game/ui/narrative/NarrativeFullScreenWindow.h"
#include "game/ui/common/GooglePlaySignInButton.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "game/ui/common/QuitGameWindow.h"
#include "game/ui/common/ReviewPromptPopup.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "game/ui/common/SpeedControlTutorialAnimation.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/common/WindowWithTabs.h"
#include "game/state/PlayerInventory.h"
#include "game/state/Tutorial.h"
#include "game/database/LanguageText.h"
#include "game/ui/hangar/AboutWindow.h"
#include "game/ui/hangar/AccelerometerCalibrationPopup.h"
#include "game/ui/hangar/BonusPopup.h"
#include "game/ui/hangar/BuyShipDialog.h"
#include "game/ui/hangar/CraftShipWindow.h"
#include "game/ui/hangar/CurrencyStoreWindow.h"
#include "game/ui/hangar/GamepadHelpPopup.h"
#include "game/ui/hangar/InventoryScreen.h"
#include "game/ui/hangar/OptionsWindow.h"
#include "game/ui/hangar/PlayerStatsWindow.h"
#include "game/ui/hangar/QuestsMenu.h"
#include "game/ui/hangar/SellShipDialog.h"
#include "game/ui/hangar/ShipInfoWindow.h"
#include "game/ui/hangar/ShipUniformsWindow.h"
#include "game/ui/hangar/UpgradeWeaponWindow.h"
#include "game/ui/hangar/ShipsView.h"
#include "game/ui/hangar/ShopScreen.h"
#include "game/ui/hangar/UpgradeShipWindow.h"
#include "game/ui/level/MissionCompleteWindow.h"
#include "os/GameCenter.h"
#include "tb/TBAnimation.h"

namespace zorva {

namespace {

// A widget that places itself: centred on the screen at its preferred size
// (or the given one), with the focus.
void centre(tb::TBWidget* widget, int w = 0, int h = 0) {
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return;
    root->AddChild(widget);
    const tb::PreferredSize size = widget->GetPreferredSize();
    w = w > 0 ? w : size.pref_w;
    h = h > 0 ? h : size.pref_h;
    widget->SetRect(tb::TBRect((ui::screenWidth() - w) / 2, (ui::screenHeight() - h) / 2, w, h));
    widget->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
}

void fullScreen(tb::TBWidget* widget) {
    tb::TBWidget* root = ui::guiRoot();
    if (root == nullptr) return;
    widget->SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    root->AddChild(widget);
    widget->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
}

// The menu the showcase opens over has no place under a window the game
// shows elsewhere: its widgets hide, as the screen the game shows it over
// hides its own (the hangar's HUD during the gift's show) or lies under the
// window's own shade (a level's lesson).
void hideMenu() {
    if (tb::TBWidget* root = ui::guiRoot()) {
        for (tb::TBWidget* child = root->GetFirstChild(); child != nullptr; child = child->GetNext()) {
            child->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        }
    }
}

// A level's lesson over the menu hides the menu; over a level (the layout
// check shows it there) it lies over the level's HUD as in the game.
void hideMenuUnderLesson(GameController& game) {
    if (game.getShownScene() == MAIN_MENU) hideMenu();
}

// A full-screen screen over the dark backdrop the hangar's stack lays under
// its screens. The backdrop lets the scene through, as the hangar's ship does.
void showOverBackdrop(tb::TBWidget* screen) {
    hideMenu();
    auto* backdrop = new tb::TBWidget();
    backdrop->SetSkinBg(tb::TBID("ShopContents"));
    fullScreen(backdrop);
    fullScreen(screen);
}

// Into the run's own Game Center record: the showcase works on a copy of
// the player's profile.
void recordGameCenterSample() {
    os::GameCenter record(os::GameCenter::defaultRecordFile());
    std::string error;
    const std::pair<grelt::Id, std::int64_t> scores[] = {{LEADERBOARD_FLAMY, 3187},
                                                         {LEADERBOARD_BIG_PLANET, 1234567},
                                                         {LEADERBOARD_FOGGY, 20500},
                                                         {LEADERBOARD_COLD, 48},
                                                         {LEADERBOARD_CLOUDY, 912}};
    for (const auto& [board, score] : scores) {
        record.reportScore(SocialGamingHelpers::leaderboardIdentifier(board), score, error);
    }
    const std::pair<grelt::Id, double> achievements[] = {{ACHIEVEMENT_CRAFT_VERTEX, 12.5},
                                                         {ACHIEVEMENT_CRAFT_TORNADOX, 44.0},
                                                         {ACHIEVEMENT_CRAFT_SUPERNOVAX, 100.0},
                                                         {ACHIEVEMENT_FINISH_GAME, 100.0}};
    for (const auto& [achievement, percent] : achievements) {
        record.reportAchievement(SocialGamingHelpers::achievementIdentifier(achievement), percent, error);
    }
}

using Opener = std::function<void(GameController&)>;

const std::vector<std::pair<std::string, Opener>>& openers() {
    static const std::vector<std::pair<std::string, Opener>> list = {
        {"info", [](GameController&) { InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED")); }},
        {"confirmation", [](GameController&) { InformationPopup::createConfirmationWithKey(tb::TBID("LOAD_GAME_CONFIRM")); }},
        {"quit", [](GameController&) { new QuitGameWindow; }},
        {"not_enough_money",
         [](GameController& game) {
             const std::int64_t balance =
                 game.getGameState() != nullptr ? game.getGameState()->getCurrency(CurrencyKind::SOFT).amount : 0;
             new NotEnoughMoneyWindow(MakeCurrency(balance + 12345, CurrencyKind::SOFT));
         }},
        {"tabs", [](GameController&) { (new WindowWithTabs("data/gui/sample_tabs.tb.txt"))->show(); }},
        {"hud_notification", [](GameController&) { HudNotification::create(tb::TBID("GAME_SAVED"), 0); }},
        {"store_error", [](GameController&) { utils::createStoreErrorPopup(); }},
        {"modal_spinner", [](GameController&) { utils::showModalSpinner(); }},
        {"save_game", [](GameController&) { new SaveLoadWindow(SaveLoadWindow::kSaveMode); }},
        {"load_game",
         [](GameController& game) {
             auto* window = new SaveLoadWindow(SaveLoadWindow::kLoadMode);
             // What the main menu will do with the chosen slot.
             window->onClosed = [&game, window] {
                 if (!window->getLoadedData().empty()) game.loadGameFromBytes(window->getLoadedData());
             };
         }},
        // Shown whatever its rules say, and without counting as a showing.
        {"review_prompt", [](GameController& game) { new ReviewPromptPopup(game.getShownWorld()); }},
        {"sign_in_button",
         [](GameController&) {
             auto* button = new GooglePlaySignInButton;
             button->SetText("Sign in");
             centre(button);
         }},
        // A recipe's line where the game shows it, in the Avalon's craft
        // window, focused as a pad focuses it: its hint of where the goods
        // come from above it.
        {"craft_counter",
         [](GameController&) {
             auto* window = new CraftShipWindow(grelt::Id("avalon"));
             showOverBackdrop(window);
             window->ValidateLayout();
             const std::function<tb::TBWidget*(tb::TBWidget*)> line = [&line](tb::TBWidget* in) -> tb::TBWidget* {
                 if (in->IsOfType<CraftResourceNeededWidget>()) return in;
                 for (tb::TBWidget* child = in->GetFirstChild(); child != nullptr; child = child->GetNext()) {
                     if (tb::TBWidget* found = line(child)) return found;
                 }
                 return nullptr;
             };
             if (tb::TBWidget* first = line(window)) first->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
         }},
        {"freehunt_results",
         [](GameController&) { (new FreehuntMatchResults({1200, 7, 3, 2}))->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN); }},
        {"elite_banner", [](GameController&) { new FreehuntEliteEnemyWidget(nullptr, nullptr); }},
        {"intro", [](GameController&) { fullScreen(new GameIntro(getGameIntroTexts())); }},
        {"outro",
         [](GameController&) {
             auto* outro = new GameOutro;
             fullScreen(outro);
             utils::fadeInWidget(outro, tb::ANIMATION_CURVE_SPEED_UP, 200.0);
         }},
        // A dialogue whose speakers stand on both sides.
        {"narrative", [](GameController&) { NarrativeFullScreenWindow::create(grelt::Id("dlg_flamy_outpost")); }},
        // A ship the new game does not own. The hangar shows it over its
        // scene; here the backdrop hides the menu's buttons under it.
        {"ships_view",
         [](GameController&) {
             // Shown alone, with no hangar around it: its requests have no
             // one to act on them, as over any screen but the hangar.
             struct NoHangar final : ShipsViewHost {
                 void browseShips(int) override {}
                 void showShipPreview() override {}
                 void closeShipsView() override {}
                 void openShipUpgrade() override {}
                 void openShipUniforms() override {}
                 void openShipCraft(grelt::Id) override {}
             };
             static NoHangar alone;  // stateless
             auto* view = new ShipsView(grelt::Id("tornado_x"), alone);
             showOverBackdrop(view);
             view->focusBuyButton();
         }},
        // A gift of two goods and some currency.
        {"lootbox_reward",
         [](GameController&) {
             DailyRewardData reward;
             reward.m_items.addItem(grelt::Id("goods_ore_crystal"), 3);
             reward.m_items.addItem(grelt::Id("loot_box_1"), 25);
             reward.m_softCurrency = 2500;
             hideMenu();
             LootBoxAnimation::openRewardWindow(reward);
         }},
        {"upgrade_ship",
         [](GameController& game) {
             const GameState* state = game.getGameState();
             showOverBackdrop(new UpgradeShipWindow(state != nullptr ? state->getPlayerShip() : grelt::Id("endurance")));
         }},
        // The level's lessons: the finger's and the mouse wheel's speed
        // control, and the game pad's controls and probe.
        {"speed_control",
         [](GameController& game) {
             hideMenuUnderLesson(game);
             new SpeedControlTutorialAnimation;
         }},
        {"speed_control_wheel",
         [](GameController& game) {
             hideMenuUnderLesson(game);
             new SpeedControlTutorialAnimation(SpeedControlTutorialAnimation::kWheelLayout);
         }},
        {"gamepad_tutorial",
         [](GameController& game) {
             hideMenuUnderLesson(game);
             new GamepadTutorialOverlay(GamepadTutorialOverlay::kLayout);
         }},
        {"gamepad_radar",
         [](GameController& game) {
             hideMenuUnderLesson(game);
             new GamepadTutorialOverlay(GamepadTutorialOverlay::kRadarLayout);
         }},
        // A won mission's rewards: currency, two goods and the experience
        // bar filling up within the level.
        {"mission_complete",
         [](GameController& game) {
             MissionCompleteWindowCreationParams params;
             params.earnedCurrency = 750;
             params.rewards.addItem(grelt::Id("goods_ore_iron"), 12);
             params.rewards.addItem(grelt::Id("goods_ore_crystal"), 3);
             params.experienceFrom = 0.2f;
             params.experienceTo = 0.65f;
             params.levelBefore = 3;
             params.levelAfter = 3;
             // Over black, as over the scene's burning backdrop, not over
             // the menu's buttons.
             auto* back = new tb::TBWidget;
             back->SetSkinBg(tb::TBID("IntroBack"));
             fullScreen(back);
             // Its lines come in with the world of the scene it is shown over.
             grelt::World* world = game.getShownWorld();
             tb::TBWidget* root = ui::guiRoot();
             if (world != nullptr && root != nullptr) root->AddChild(new MissionCompleteWindow(*world, params));
         }},
        // On the Tornado X with its gun slots and missile slot fitted, a spare
        // laser on the weapons page.
        {"inventory",
         [](GameController& game) {
             if (GameState* state = game.getGameState()) {
                 state->addShip(grelt::Id("tornado_x"));
                 state->setPlayerShip(grelt::Id("tornado_x"));
                 PlayerInventory& items = *state->m_playerInventory;
                 for (const char* weapon : {"laser_red", "missile_launcher_swarm_1", "laser_red"}) {
                     items.addItem(grelt::Id(weapon), 1, false);
                 }
                 items.equipItem(grelt::Id("laser_red"));
                 items.equipItem(grelt::Id("missile_launcher_swarm_1"));
                 items.m_uniqueItems.back().m_upgradeLevel = 3;
                 state->m_tutorial->markStageCompleted(grelt::Id("TUTORIAL_STAGE_INVENTORY"));
             }
             showOverBackdrop(new InventoryScreen(nullptr));
         }},
        // The options window on its first tab, as the main menu opens it.
        {"options", [](GameController&) { OptionsWindow::open(OptionsWindow::kFromMainMenu, {}); }},
        // The Game Center pages of a player who has played a while: a
        // score on every board, every achievement on its way or done. The
        // boards' rows run past the smallest screen in some languages.
        {"leaderboards",
         [](GameController&) {
             recordGameCenterSample();
             platform::showLeaderboards();
         }},
        {"achievements",
         [](GameController&) {
             recordGameCenterSample();
             platform::showAchievements();
         }},
        {"about", [](GameController&) { (new AboutWindow)->show(); }},
        {"calibration", [](GameController&) { new AccelerometerCalibrationPopup; }},
        {"gamepad_help", [](GameController&) { new GamepadHelpPopup; }},
        // A ship's parameters, and the dialogs to buy and to sell one.
        {"ship_info", [](GameController&) { new ShipInfoWindow(grelt::Id("tornado_x")); }},
        {"buy_ship", [](GameController&) { new BuyShipDialog(grelt::Id("tornado_x")); }},
        {"sell_ship",
         [](GameController& game) {
             if (GameState* state = game.getGameState()) state->addShip(grelt::Id("tornado_x"));
             new SellShipDialog(grelt::Id("tornado_x"));
         }},
        {"bonus", [](GameController&) { new BonusPopup(translate(tb::TBID("GAME_SAVED")), MakeCurrency(500, CurrencyKind::SOFT)); }},
        // The hangar's full-screen screens, over the dark backdrop the
        // hangar's stack puts under them.
        {"quests", [](GameController&) { showOverBackdrop(new QuestsMenu()); }},
        {"player_stats", [](GameController&) { showOverBackdrop(new PlayerStatsWindow()); }},
        {"craft_ship", [](GameController&) { showOverBackdrop(new CraftShipWindow(grelt::Id("avalon"))); }},
        // The Tornado X's pirate uniform, made from goods and credits.
        {"uniforms", [](GameController&) { showOverBackdrop(new ShipUniformsWindow(grelt::Id("tornado_x"), 1)); }},
        // The game opens the store only once the platform's store listed
        // the packs with their prices; a desktop's lists none, so the
        // showcase answers for it with sample prices first.
        {"currency_store",
         [](GameController&) {
             if (InAppPurchases* purchases = services().purchases) {
                 std::vector<os::AppStore::Product> products;
                 const char* const prices[] = {"$0.99", "$1.99", "$3.99", "$7.99", "$14.99"};
                 std::size_t next = 0;
                 for (const auto& [name, amount] : IAPHelpers::currencyPacks()) {
                     products.push_back({name, prices[std::min(next++, std::size(prices) - 1)]});
                 }
                 purchases->onProductsAnswer(true, std::move(products));
             }
             showOverBackdrop(new CurrencyStoreWindow());
         }},
        // The weapon upgrade of a red laser the player owns.
        {"upgrade_weapon",
         [](GameController& game) {
             GameState* state = game.getGameState();
             if (state == nullptr) return;
             PlayerInventory& items = *state->m_playerInventory;
             items.addItem(grelt::Id("laser_red"), 1, false);
             if (items.m_uniqueItems.empty()) return;
             showOverBackdrop(new UpgradeWeaponWindow(items.m_uniqueItems.back()));
         }},
        // The shop opens on its first goods, a weapon.
        {"shop",
         [](GameController& game) {
             const GameDatabase* database = ui::database();
             if (database == nullptr || database->getGoodsCatalog() == nullptr) return;
             showOverBackdrop(new ShopScreen(database->getGoodsCatalog()->getShopItems(), game.getShownWorld()));
         }},
    };
    return list;
}

} // namespace

const std::vector<std::string>& WindowShowcase::names() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> all;
        for (const auto& [name, opener] : openers()) all.push_back(name);
        return all;
    }();
    return list;
}

bool WindowShowcase::isKnown(const std::string& name) {
    const std::vector<std::string>& all = names();
    return std::find(all.begin(), all.end(), name) != all.end();
}

bool WindowShowcase::show(const std::string& name, GameController& game) {
    for (const auto& [known, opener] : openers()) {
        if (known == name) {
            opener(game);
            return true;
        }
    }
    return false;
}

} // namespace zorva
