#include "shell/linux/testing/LayoutTour.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/gui/GuiManager.h"
#include "engine/controller/EngineController.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/database/GameCurrency.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/Inventory.h"
#include "game/database/MissionDescription.h"
#include "game/flow/GameController.h"
#include "game/online/PlatformHooks.h"
#include "game/online/ServerAccessor.h"
#include "shell/linux/testing/WindowShowcase.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/level/LevelScene.h"
#include "game/level/LevelTutorialStages.h"
#include "game/scenes/GalaxyMapScene.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/SceneCreationParams.h"
#include "game/scenes/SceneRegistry.h"
#include "game/state/DailyBonus.h"
#include "game/state/GameState.h"
#include "game/state/MissionOutcome.h"
#include "game/state/PlayerInventory.h"
#include "game/state/PlayerProgressState.h"
#include "game/state/Quest.h"
#include "game/state/QuestManager.h"
#include "game/app/Events.h"
#include "game/ui/common/TutorialStages.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/WaitForDailyGiftPopup.h"
#include "game/ui/level/LevelUi.h"
#include "tb/TBAnimation.h"
#include "tb/TBButton.h"
#include "tb/TBCore.h"
#include "tb/TBEditField.h"
#include "tb/TBTextField.h"
#include "tb/TBWidgetsReader.h"

namespace zorva {

namespace {

constexpr const char* kBattle = "ss_flamy_battle_1";
constexpr const char* kMining = "ss_flamy_mining";
constexpr const char* kFreeHunt = "ss_flamy_freehunt";
constexpr const char* kFirstSystem = "ss_flamy";
// The first system's last mission, which opens the next system.
constexpr const char* kFirstBoss = "ss_flamy_boss";

using Step = LayoutTour::Step;
using Stop = LayoutTour::Stop;

bool shows(GameController& game, grelt::Id scene) {
    return !game.isSwitchingScenes() && game.getScene() != nullptr && game.getShownScene() == scene;
}

// A step that changes scenes: ready once a scene came up after it and it
// is that one. A switch still running would drop the request, so it waits.
Step switchTo(grelt::Id scene, std::function<void(GameController&)> go) {
    struct Progress {
        std::uint64_t before = 0;
        bool asked = false;
    };
    auto progress = std::make_shared<Progress>();
    const auto ask = [progress, go](GameController& game) {
        if (progress->asked || game.isSwitchingScenes()) return;
        progress->before = game.getScenesShown();
        progress->asked = true;
        go(game);
    };
    return {[progress, ask](GameController& game) {
                progress->asked = false;
                ask(game);
            },
            [progress, ask, scene](GameController& game) {
                ask(game);
                return progress->asked && game.getScenesShown() > progress->before && shows(game, scene);
            }};
}

Step gotoScene(grelt::Id scene, std::function<std::shared_ptr<SceneCreationParams>()> params = {}) {
    return switchTo(scene, [scene, params](GameController& game) { game.gotoScene(scene, params ? params() : nullptr); });
}

// The level's interface once the mission is under way: its intro over and
// the HUD shown.
LevelUi* runningLevel(GameController& game) {
    if (!shows(game, LEVEL)) return nullptr;
    LevelUi* ui = static_cast<LevelScene*>(game.getScene())->getUi();
    return ui != nullptr && ui->isUiVisible() ? ui : nullptr;
}

// A mission played as the player plays it, past the story's introduction,
// which a new game shows before its first battle.
Step playMission(const char* mission) {
    Step launch = switchTo(LEVEL, [mission](GameController& game) {
        if (GameState* state = game.getGameState()) state->m_playerProgressState->introShown = true;
        if (game.getDatabase() == nullptr) return;
        if (std::shared_ptr<MissionDescription> found = game.getDatabase()->findMission(grelt::Id(mission))) {
            game.launchMission(found, Json::Value());
        }
    });
    launch.ready = [shown = launch.ready](GameController& game) { return shown(game) && runningLevel(game) != nullptr; };
    return launch;
}

// The results of the battle above, won with currency and goods or lost,
// applied to the tour's game as the level applies them when it decides a
// mission.
std::shared_ptr<SceneCreationParams> missionResult(GameController& game, bool won, const char* mission = kBattle) {
    MissionResult result;
    result.won = won;
    if (won) {
        result.soft = 750;
        result.xp = 40;
        result.loot.addItem(grelt::Id("goods_ore_iron"), 12);
        result.loot.addItem(grelt::Id("goods_ore_crystal"), 3);
    }
    const GameDatabase* database = game.getDatabase();
    auto outcome = std::make_shared<MissionOutcome>(
        database != nullptr ? database->findMission(grelt::Id(mission)) : nullptr, std::move(result));
    if (GameState* state = game.getGameState()) outcome->apply(*state);
    return std::make_shared<MissionCompleteSceneCreationParams>(outcome);
}

// Ready once no toolkit animation runs: what the last step started is in
// place.
bool settled(GameController&) { return !tb::TBAnimationManager::HasAnimationsRunning(); }

// A tap on the widget with that id once it is there to be tapped (shown,
// taking input, at rest), then what it opened has settled.
Step tapOn(const char* id) {
    auto tapped = std::make_shared<bool>(false);
    return {[tapped](GameController&) { *tapped = false; },
            [tapped, id](GameController& game) {
                if (*tapped) return settled(game);
                tb::TBWidget* root = grelt::svc().guiManager().getRoot();
                tb::TBWidget* widget = root != nullptr ? root->GetWidgetByID(tb::TBID(id)) : nullptr;
                if (widget == nullptr || widget->GetIsDying() || !widget->GetVisibilityCombined() || widget->GetDisabled() ||
                    widget->GetIgnoreInputCombined() || !settled(game)) {
                    return false;
                }
                widget->InvokeClick();
                *tapped = true;
                return false;
            }};
}

// The widget with that id shows the value (a tab container its page).
Step setValueOf(const char* id, int value) {
    return {[id, value](GameController&) {
                tb::TBWidget* root = grelt::svc().guiManager().getRoot();
                if (tb::TBWidget* widget = root != nullptr ? root->GetWidgetByID(tb::TBID(id)) : nullptr) {
                    widget->SetValue(value);
                }
            },
            settled};
}

// The Escape key, as the desktop's back button gives it to the GUI.
Step escape() {
    return {[](GameController&) {
                if (tb::TBWidget* root = grelt::svc().guiManager().getRoot()) {
                    root->InvokeKey(0, tb::TB_KEY_ESC, tb::TB_MODIFIER_NONE, true);
                    root->InvokeKey(0, tb::TB_KEY_ESC, tb::TB_MODIFIER_NONE, false);
                }
            },
            settled};
}

// The showcase's window of that name over the main menu.
Step showWindow(const char* name) {
    return {[name](GameController& game) { WindowShowcase::show(name, game); }, settled};
}

Step speak(const std::string& language) {
    return {[language](GameController& game) {
                if (GameState* state = game.getGameState()) state->m_languageId = grelt::Id(language);
            },
            {}};
}

// The player's ship lost in a free hunt (a new player's ship is kept whole:
// not this one), then its countdown to the return on the screen.
Step loseTheShip() {
    return {[](GameController& game) {
                if (!shows(game, LEVEL)) return;
                auto* level = static_cast<LevelScene*>(game.getScene());
                if (auto* health = level->getWorld().findProcessor<HealthComponentProcessor>()) {
                    health->setGodMode(level->getPlayer(), false);
                    health->applyCriticalDamage(level->getPlayer());
                }
            },
            [](GameController&) {
                tb::TBWidget* root = grelt::svc().guiManager().getRoot();
                tb::TBWidget* countdown = root != nullptr ? root->GetWidgetByID(tb::TBID("txt_secs_left")) : nullptr;
                return countdown != nullptr && countdown->GetVisibilityCombined();
            }};
}

// The steps of each part, one part after the other.
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// A step that changes nothing on the game and is ready once the test holds.
Step waitFor(std::function<bool(GameController&)> test) { return {{}, std::move(test)}; }

// A change to the player's saved game before the next screen: what a
// player who got there would have.
Step withState(std::function<void(GameState&)> change) {
    return {[change = std::move(change)](GameController& game) {
                if (GameState* state = game.getGameState()) change(*state);
            },
            {}};
}

GalaxyMapScene* galaxyMapScene(GameController& game) {
    return shows(game, GALAXY_MAP) ? static_cast<GalaxyMapScene*>(game.getScene()) : nullptr;
}

// The galaxy-map scene's view at rest (the system's camera flown in or the
// map centred) and the toolkit's animations over.
bool galaxyMapAtRest(GameController& game) {
    const GalaxyMapScene* scene = galaxyMapScene(game);
    return scene != nullptr && scene->isViewAtRest() && settled(game);
}

// A hint banner, when one is up, tapped away as the player does before
// going on; ready once it is gone.
Step closeHint() {
    const auto banner = [] {
        tb::TBWidget* root = grelt::svc().guiManager().getRoot();
        tb::TBWidget* found = root != nullptr ? root->GetWidgetByID(tb::TBID("hud_global_notification")) : nullptr;
        return found != nullptr && !found->GetIsDying() ? found : nullptr;
    };
    return {[banner](GameController&) {
                if (tb::TBWidget* hint = banner()) hint->InvokeClick();
            },
            [banner](GameController& game) { return banner() == nullptr && settled(game); }};
}

// A story dialogue, when one is up, read to its end as the player does,
// a tap a line; ready once it is gone.
Step readDialogue() {
    return waitFor([](GameController& game) {
        tb::TBWidget* root = grelt::svc().guiManager().getRoot();
        tb::TBWidget* dialogue = root != nullptr ? root->GetWidgetByID(tb::TBID("_narrative_fullscreen")) : nullptr;
        if (dialogue == nullptr || dialogue->GetIsDying()) return settled(game);
        if (settled(game)) dialogue->InvokeClick();
        return false;
    });
}

// The characters of every text the screen shows outside the widget: how
// much a choice in a list makes the screen say.
std::size_t shownText(tb::TBWidget* widget, const tb::TBWidget* outside) {
    if (widget == outside || widget->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || widget->GetIsDying() ||
        widget->GetOpacity() <= 0.0f) {
        return 0;
    }
    std::size_t count = 0;
    if (widget->IsOfType<tb::TBTextField>() || widget->IsOfType<tb::TBEditField>()) count += widget->GetText().Length();
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        count += shownText(child, outside);
    }
    return count;
}

// The entries of a list, in order: the widgets in it a tap chooses (not
// those inside another).
void entriesOf(tb::TBWidget* widget, std::vector<tb::TBWidget*>& entries) {
    for (tb::TBWidget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        if (child->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE || child->GetIsDying()) continue;
        const bool chosen = child->IsOfType<tb::TBButton>() || (child->GetIsFocusable() && child->GetClickByKey());
        if (chosen && !child->GetDisabled()) {
            entries.push_back(child);
        } else {
            entriesOf(child, entries);
        }
    }
}

// In the list with that id, the entry whose choice makes the screen say the
// most (an item with the longest description, a mission with the longest
// story), tried one after the other, then chosen and scrolled to: the texts
// a player may meet there at their longest. A list that never shows holds
// the stop up until it is given up, and told.
Step chooseLongest(const char* listId) {
    struct Progress {
        std::size_t next = 0;
        std::size_t best = 0;
        std::size_t most = 0;
        bool tried = false;
        bool chosen = false;
    };
    auto progress = std::make_shared<Progress>();
    return {[progress](GameController&) { *progress = Progress{}; },
            [progress, listId](GameController& game) {
                if (!settled(game)) return false;
                tb::TBWidget* root = grelt::svc().guiManager().getRoot();
                tb::TBWidget* list = root != nullptr ? root->GetWidgetByID(tb::TBID(listId)) : nullptr;
                if (list == nullptr || !list->GetVisibilityCombined()) return false;
                std::vector<tb::TBWidget*> entries;
                entriesOf(list, entries);
                Progress& p = *progress;
                if (p.chosen || entries.empty()) return true;
                if (p.tried) {
                    p.tried = false;
                    const std::size_t said = shownText(root, list);
                    if (said > p.most) {
                        p.most = said;
                        p.best = p.next;
                    }
                    ++p.next;
                }
                if (p.next < entries.size()) {
                    entries[p.next]->InvokeClick();
                    p.tried = true;
                    return false;
                }
                tb::TBWidget* best = entries[std::min(p.best, entries.size() - 1)];
                best->InvokeClick();
                best->ScrollIntoView();
                p.chosen = true;
                return false;
            }};
}

// The galaxy-map scene entered from the hangar, its system's view at rest
// with its first hint read.
std::vector<Step> solarSystemView() {
    return {gotoScene(GALAXY_MAP), waitFor(galaxyMapAtRest), closeHint(), waitFor(galaxyMapAtRest)};
}

// The 2D galaxy map reached through the system's jumpgate, centred on the
// system, its first hint read.
std::vector<Step> galaxyMapView() {
    return join({solarSystemView(),
                 {tapOn("jumpgate"), waitFor([](GameController& game) {
                      const GalaxyMapScene* scene = galaxyMapScene(game);
                      return scene != nullptr && scene->isGalaxyMapShown() && galaxyMapAtRest(game);
                  }),
                  closeHint()}});
}

// The screen a hint is given on: the hangar's screen it is about, the
// system's view, the 2D galaxy map, the mining level.
std::vector<Step> screenOfHint(const TutorialHint& hint) {
    static const struct {
        grelt::Id stage;
        const char* button;
    } kHangarScreens[] = {{grelt::Id("TUTORIAL_STAGE_INVENTORY"), "btn_inventory"},
                          {grelt::Id("TUTORIAL_STAGE_SHOP"), "btn_shop"},
                          {grelt::Id("TUTORIAL_STAGE_SHIPS_LIST"), "btn_ships"}};
    switch (hint.kind) {
    case 0:
        for (const auto& screen : kHangarScreens) {
            if (screen.stage == hint.stage) return {gotoScene(HANGAR), tapOn(screen.button)};
        }
        return {gotoScene(HANGAR)};
    case 1: return solarSystemView();
    case 2: return galaxyMapView();
    default: return {playMission(kMining)};
    }
}

using AddStop = std::function<void(std::string kind, std::string name, std::vector<Step> steps)>;

// The galaxy map's windows, opened as the player opens them: a location's
// details from its label (after the story a new kind of location tells), a
// free hunt's duration from its details' start, the 2D map through the
// jumpgate, and from there the travel to a system that is open and what a
// locked one says.
void addGalaxyMapStops(const AddStop& add) {
    add("window", "galaxy_map/location_details", join({solarSystemView(), {tapOn("flamy_outpost"), readDialogue()}}));
    add("window", "galaxy_map/location_details_mining",
        join({solarSystemView(), {tapOn("flamy_ore_belt"), readDialogue()}}));
    add("window", "galaxy_map/freehunt_duration",
        join({solarSystemView(), {tapOn("flamy_hunting_grounds"), readDialogue(), tapOn("btn_start_mission")}}));
    add("scene", "galaxy_map/map", galaxyMapView());
    add("window", "galaxy_map/travel",
        join({{withState([](GameState& state) { state.unlockSolarSystem(grelt::Id("ss_big_planet")); })},
              galaxyMapView(),
              {tapOn("ss_big_planet")}}));
    // Opened by a system the player has yet to complete, and by none.
    add("window", "galaxy_map/locked", join({galaxyMapView(), {tapOn("ss_cold")}}));
    add("window", "galaxy_map/coming_soon", join({galaxyMapView(), {tapOn("ss_foggy")}}));
}

// The hangar's windows a player meets there, with what the player would
// have: credits for an item of the shop, a spare weapon and goods to sell,
// a gift already taken today, a quest done, a ship whose uniform is made
// from goods.
void addHangarStops(const AddStop& add) {
    const auto credits = withState([](GameState& state) { state.addCurrency(MakeCurrency(5000, CurrencyKind::SOFT)); });
    add("window", "hangar/shop_buy",
        {credits, gotoScene(HANGAR), tapOn("btn_shop"), closeHint(), tapOn("loot_box_1"), tapOn("btn_buy")});
    add("window", "hangar/shop_bought",
        {credits, gotoScene(HANGAR), tapOn("btn_shop"), closeHint(), tapOn("loot_box_1"), tapOn("btn_buy"),
         tapOn("btn_buy_confirm")});
    add("window", "hangar/sell_weapon",
        {withState([](GameState& state) { state.m_playerInventory->addItem(grelt::Id("laser_red"), 1, false); }),
         gotoScene(HANGAR), tapOn("btn_inventory"), closeHint(), setValueOf("tabcontainer", 0), tapOn("laser_red"),
         tapOn("btn_unequip")});
    // Every item of the game owned, so that the inventory's lists hold the
    // one of each with the longest description, chosen.
    const auto everything = withState([](GameState& state) {
        const GameDatabase* database = services().database;
        const GoodsCatalog* goods = database != nullptr ? database->getGoodsCatalog() : nullptr;
        if (goods == nullptr) return;
        for (const ShopItemInfo* item : goods->getAllItems()) state.m_playerInventory->addItem(item->id, 3, false);
    });
    add("window", "hangar/inventory_weapons/longest",
        {everything, gotoScene(HANGAR), tapOn("btn_inventory"), closeHint(), setValueOf("tabcontainer", 0),
         chooseLongest("page_weapons")});
    add("window", "hangar/inventory_items/longest",
        {everything, gotoScene(HANGAR), tapOn("btn_inventory"), closeHint(), setValueOf("tabcontainer", 1),
         chooseLongest("page_other")});
    add("window", "hangar/shop/longest",
        {credits, gotoScene(HANGAR), tapOn("btn_shop"), closeHint(), chooseLongest("item_ids_layout")});
    add("window", "hangar/sell_goods",
        {withState([](GameState& state) { state.m_playerInventory->addItem(grelt::Id("goods_ore_iron"), 12, false); }),
         gotoScene(HANGAR), tapOn("btn_inventory"), closeHint(), setValueOf("tabcontainer", 1), tapOn("goods_ore_iron"),
         tapOn("btn_unequip")});
    // Offline the hangar cannot ask the gift at all: the popup is the one a
    // claim answers with when today's gift was taken.
    add("window", "hangar/gift_wait",
        {gotoScene(HANGAR), {[](GameController&) {
                                 DailyBonusResult taken;
                                 taken.status = DailyBonusResult::NOT_YET;
                                 taken.secondsLeft = 5 * 3600 + 42 * 60;
                                 new WaitForDailyGiftPopup(taken);
                             },
                             settled}});
    add("window", "hangar/quest_claim",
        {withState([](GameState& state) {
             if (state.m_questManager == nullptr) return;
             if (auto* quest = dynamic_cast<QuestCountable*>(state.m_questManager->findQuest("quest_first_blood"))) {
                 quest->addCount(quest->getTarget());
             }
         }),
         gotoScene(HANGAR), tapOn("btn_quests"), tapOn("btn_claim")});
    add("window", "hangar/uniforms",
        {withState([](GameState& state) {
             state.addShip(grelt::Id("tornado_x"));
             state.setPlayerShip(grelt::Id("tornado_x"));
             state.m_playerInventory->addItem(grelt::Id("goods_ore_iron"), 12, false);
         }),
         gotoScene(HANGAR), tapOn("btn_ships"), closeHint(), tapOn("btn_sell_ship")});
}

// Whether the game's login to its server has come to an end, or there is no
// server: what the menu shows of the server's promotion is then settled.
bool loginSettled(GameController&) {
    const ServerAccessor* server = services().server;
    return server == nullptr || !server->isOnline() || !server->isLoggingIn();
}

// The server's answers in: the login, with its promotion, and the server's
// day, with the daily quests and the gift.
bool onlineWithQuests(GameController& game) {
    const ServerAccessor* server = services().server;
    const GameState* state = game.getGameState();
    return server != nullptr && server->isLoggedIn() && state != nullptr && state->m_questManager != nullptr &&
           state->m_questManager->isServerTimeKnown() && state->m_questManager->findQuest("daily_earn") != nullptr;
}

// A visible widget of that id (or of the second id inside one of the
// first): what the game shows once an answer came.
Step untilShown(const char* id, const char* inside = nullptr) {
    return waitFor([id, inside](GameController& game) {
        tb::TBWidget* root = grelt::svc().guiManager().getRoot();
        tb::TBWidget* widget = root != nullptr ? root->GetWidgetByID(tb::TBID(id)) : nullptr;
        if (widget != nullptr && inside != nullptr) widget = widget->GetWidgetByID(tb::TBID(inside));
        return widget != nullptr && !widget->GetIsDying() && widget->GetVisibilityCombined() && settled(game);
    });
}

// The screens only a player online meets, with the project's game server
// the check runs beside the game: the day's quests (one under way with a
// big count, one done and waiting for its claim), the daily gift opened
// from the hangar, the main menu's promotion and what its button opens (a
// desktop without a browser tells the address; the check never starts one).
void addOnlineStops(const AddStop& add) {
    add("window", "online/quests_daily",
        {gotoScene(HANGAR), waitFor(onlineWithQuests), withState([](GameState& state) {
             // Under way with a count of four digits, whatever the earlier
             // stops earned.
             if (auto* earn = dynamic_cast<QuestCountable*>(state.m_questManager->findQuest("daily_earn"))) {
                 earn->data["currentCount"] = 3187;
             }
             if (auto* battles = dynamic_cast<QuestCountable*>(state.m_questManager->findQuest("daily_battles"))) {
                 battles->addCount(battles->getTarget());
             }
         }),
         tapOn("btn_quests"), setValueOf("tabcontainer", 1)});
    add("window", "online/daily_gift", {gotoScene(HANGAR), waitFor(onlineWithQuests), untilShown("btn_gift", "notif_icon"),
                                        tapOn("btn_gift"), untilShown("btn_collect")});
    const auto menu = [] { return gotoScene(MAIN_MENU, [] { return std::make_shared<MainMenuCreationParams>(false); }); };
    add("scene", "online/main_menu_promotion", {waitFor(onlineWithQuests), menu(), untilShown("btn_qv2")});
    add("window", "online/main_menu_promotion_opened",
        {waitFor(onlineWithQuests),
         {[](GameController&) {
              if (platform::PlatformHooks* hooks = services().platform) hooks->setUrlOpener([](const std::string&) { return false; });
          },
          {}},
         menu(), tapOn("btn_qv2")});
}

} // namespace

std::vector<Stop> LayoutTour::stops(const std::string& language, const SceneRegistry& scenes) {
    std::vector<Stop> tour;
    const AddStop add = [&tour](std::string kind, std::string name, std::vector<Step> steps) {
        tour.push_back({std::move(kind), std::move(name), std::move(steps)});
    };
    const auto menu = [] { return gotoScene(MAIN_MENU, [] { return std::make_shared<MainMenuCreationParams>(false); }); };
    // The login first: the menu shows the server's promotion or not, the
    // same in every pass.
    add("scene", "splash",
        {speak(language), waitFor(loginSettled), gotoScene(MAIN_MENU, [] { return std::make_shared<MainMenuCreationParams>(true); }),
         // The second screen, asking for a tap.
         {{}, [](GameController&) {
              tb::TBWidget* root = grelt::svc().guiManager().getRoot();
              tb::TBWidget* prompt = root != nullptr ? root->GetWidgetByID(tb::TBID("txt_press_x")) : nullptr;
              return prompt != nullptr && !prompt->GetText().IsEmpty();
          }}});
    // Every scene of the registry; those that show nothing without their
    // parameters are seen with them.
    std::vector<std::string> names;
    for (const SceneDescription* scene : scenes.all()) names.push_back(scene->name);
    for (const std::string& name : names) {
        const grelt::Id id(name);
        if (id == MAIN_MENU) {
            add("scene", name, {menu()});
        } else if (id == LEVEL) {
            add("scene", name + "/" + kBattle, {playMission(kBattle)});
            add("scene", name + "/" + kMining, {playMission(kMining)});
            add("scene", name + "/" + kFreeHunt + "/respawn", {playMission(kFreeHunt), loseTheShip()});
        } else if (id == MISSION_COMPLETE_SCENE) {
            for (const bool won : {true, false}) {
                add("scene", name + (won ? "/won" : "/failed"),
                    {switchTo(id, [id, won](GameController& game) { game.gotoScene(id, missionResult(game, won)); })});
            }

        } else {
            add("scene", name, {gotoScene(id)});
        }
    }
    add("window", "pause_menu",
        {playMission(kBattle), {[](GameController& game) {
                                    if (LevelUi* ui = runningLevel(game)) ui->openPauseMenu();
                                },
                                {}}});
    // Each window over the screen the game shows it on: a level's lessons in
    // a battle, the rest over the menu (the gift's list over the hangar's
    // loot box is among the online stops).
    for (const std::string& window : WindowShowcase::names()) {
        const bool lesson = window == "gamepad_tutorial" || window == "gamepad_radar" || window.rfind("speed_control", 0) == 0;
        Step context = lesson ? playMission(kBattle) : menu();
        add("window", window, {context, {[window](GameController& game) { WindowShowcase::show(window, game); }, {}}});
    }
    // The options window's tabs, its controls tab also when opened a second
    // time, as the main menu opens it.
    add("window", "options/controls", {menu(), tapOn("btn_options"), setValueOf("tabcontainer", 1)});
    add("window", "options/game", {menu(), tapOn("btn_options"), setValueOf("tabcontainer", 2)});
    // The language choice, each language named in its own letters.
    add("window", "options/language",
        {menu(), tapOn("btn_options"), setValueOf("tabcontainer", 2), tapOn("btn_language")});
    add("window", "options/controls_again",
        {menu(), tapOn("btn_options"), setValueOf("tabcontainer", 1), escape(), tapOn("btn_options"),
         setValueOf("tabcontainer", 1)});
    // The pause menu's questions.
    for (const char* button : {"btn_retry", "btn_leave"}) {
        add("window", std::string("pause_menu/") + (button + 4),
            {playMission(kBattle), {[](GameController& game) {
                                        if (LevelUi* ui = runningLevel(game)) ui->openPauseMenu();
                                    },
                                    settled},
             tapOn(button)});
    }
    // The shop on the scanning probe, which is no weapon.
    add("window", "shop/scanning_probe", {menu(), showWindow("shop"), tapOn("scanning_probe")});
    // A ship upgrade asked for and bought, with the credits it costs.
    const Step upgradeWithCredits{[](GameController& game) {
                                      if (GameState* state = game.getGameState()) {
                                          state->addCurrency(MakeCurrency(100000, CurrencyKind::SOFT));
                                      }
                                      WindowShowcase::show("upgrade_ship", game);
                                  },
                                  settled};
    add("window", "upgrade_ship/confirm", {menu(), upgradeWithCredits, tapOn("btn_upgrade")});
    add("window", "upgrade_ship/longest", {menu(), upgradeWithCredits, chooseLongest("upgrade_kind_buttons")});
    add("window", "upgrade_ship/bought", {menu(), upgradeWithCredits, tapOn("btn_upgrade"), tapOn("btn_ok")});
    // The hangar entered with credits won, and its credit counter after a
    // gain.
    add("scene", "hangar/with_credits",
        {{[](GameController& game) {
              if (GameState* state = game.getGameState()) state->addCurrency(MakeCurrency(987654, CurrencyKind::SOFT));
          },
          {}},
         gotoScene(HANGAR)});
    add("scene", "hangar/credits_gained",
        {gotoScene(HANGAR), {[](GameController& game) {
                                 if (GameState* state = game.getGameState()) {
                                     state->addCurrency(MakeCurrency(1234567, CurrencyKind::SOFT));
                                 }
                             },
                             settled}});
    // The hangar's ships view and ship upgrade as the hangar opens them,
    // over its scene and under its top bar.
    add("scene", "hangar/ships_view", {gotoScene(HANGAR), tapOn("btn_ships")});
    add("scene", "hangar/upgrade_ship", {gotoScene(HANGAR), tapOn("btn_ships"), tapOn("btn_buy_ship")});
    // The ship alone on the screen, as a tap beside the view's buttons shows
    // it.
    add("scene", "hangar/ship_preview", {gotoScene(HANGAR), tapOn("btn_ships"), closeHint(), tapOn("main_ships_view")});
    // The dialogue's second line comes in under the first, which moves up.
    add("window", "narrative/second_line",
        {menu(), {[](GameController& game) { WindowShowcase::show("narrative", game); }, settled},
         tapOn("_narrative_fullscreen"), tapOn("_narrative_fullscreen")});
    // The first battle's lesson, in the words of the desktop's controls.
    add("window", "hint/TUTORIAL_INFO_FIRST_ACTION",
        {playMission(kBattle),
         {[](GameController&) { showLevelTutorialStage(grelt::Id("TUTORIAL_STAGE_FIRST_ACTION")); }, settled}});
    // The pause opened over that lesson (the back key does so): the menu
    // stands on its own panel, and nothing of the lesson shows through it.
    add("window", "pause_menu/over_lesson",
        {playMission(kBattle),
         {[](GameController&) { showLevelTutorialStage(grelt::Id("TUTORIAL_STAGE_FIRST_ACTION")); }, settled},
         {[](GameController& game) {
              if (LevelUi* ui = runningLevel(game)) ui->openPauseMenu();
          },
          settled}});
    // Where to aim, under the health bar, holding the level: given at the
    // first target, once the battle's objective is up.
    add("window", "hint/TUTORIAL_INFO_AIM",
        {playMission(kBattle), waitFor([](GameController&) {
             tb::TBWidget* root = grelt::svc().guiManager().getRoot();
             tb::TBWidget* objective = root != nullptr ? root->GetWidgetByID(tb::TBID("objective_container")) : nullptr;
             return objective != nullptr && objective->GetVisibilityCombined();
         }),
         {[](GameController&) { showLevelTutorialStage(grelt::Id("TUTORIAL_STAGE_AIM")); }, settled}});
    addGalaxyMapStops(add);
    addHangarStops(add);
    addOnlineStops(add);
    for (const TutorialHint& hint : tutorialHints()) {
        add("window", std::string("hint/") + hint.textKey,
            join({screenOfHint(hint), {{[stage = hint.stage](GameController&) { showTutorialStage(stage); }, {}}}}));
    }
    // Last, as it completes the first system for the rest of the pass: the
    // replay of its missions.
    add("window", "galaxy_map/replay",
        join({{withState([](GameState& state) {
                  const GameDatabase* database = services().database;
                  const auto* missions = database != nullptr ? database->getMissions(grelt::Id(kFirstSystem)) : nullptr;
                  if (missions == nullptr) return;
                  for (const auto& mission : *missions) {
                      if (mission->m_kind == MissionKind::MAIN) state.markMissionComplete(*mission);
                  }
              })},
              solarSystemView(),
              {tapOn("replay")}}));
    add("window", "galaxy_map/replay/longest",
        join({solarSystemView(), {tapOn("replay"), chooseLongest("mission_layout")}}));
    // The first system's boss won with the rest of the system done and the
    // next one still closed: the results tell the opened system before
    // their continue, seen once its prompt has come in.
    add("scene", "mission_complete_scene/won/system_unlocked",
        {withState([](GameState& state) {
             state.travelToSolarSystem(grelt::Id(kFirstSystem));
             state.m_unlockedSolarSystems.erase(grelt::Id("ss_big_planet"));
         }),
         switchTo(MISSION_COMPLETE_SCENE,
                  [](GameController& game) { game.gotoScene(MISSION_COMPLETE_SCENE, missionResult(game, true, kFirstBoss)); }),
         {{}, [](GameController&) {
              tb::TBWidget* root = grelt::svc().guiManager().getRoot();
              tb::TBWidget* prompt = root != nullptr ? root->GetWidgetByID(tb::TBID("tap_to_continue")) : nullptr;
              return prompt != nullptr && prompt->GetVisibility() == tb::WIDGET_VISIBILITY_VISIBLE &&
                     !tb::TBAnimationManager::HasAnimationsRunning();
          }}});
    return tour;
}

std::vector<Stop> LayoutTour::layoutFile(const std::string& language, const std::string& path) {
    Stop stop{"window", std::filesystem::path(path).filename().string(), {speak(language), gotoScene(MAIN_MENU, [] { return std::make_shared<MainMenuCreationParams>(false); })}};
    stop.steps.push_back({[path](GameController&) {
                              tb::TBWidget* root = grelt::svc().guiManager().getRoot();
                              std::ifstream file(path, std::ios::binary);
                              std::ostringstream text;
                              text << file.rdbuf();
                              const std::string layout = text.str();
                              if (root == nullptr || tb::g_widgets_reader == nullptr) return;
                              auto* holder = new tb::TBWidget;
                              holder->SetRect(tb::TBRect(0, 0, root->GetRect().w, root->GetRect().h));
                              holder->SetGravity(tb::WIDGET_GRAVITY_ALL);
                              root->AddChild(holder);
                              tb::g_widgets_reader->LoadData(holder, layout.data(), layout.size());
                          },
                          {}});
    return {stop};
}

} // namespace zorva
