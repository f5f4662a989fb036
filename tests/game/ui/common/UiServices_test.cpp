/*
 * Checks the data the common windows depend on, then the windows themselves when that data is
 * broken. The first two tests read the shipped layouts and the four language tables and look up
 * the ids and keys listed here. The last one points the bundle root at folders with useless or
 * absent layouts, empties the language table and runs each window from the factory list through
 * opening, a key, a tap and its end. The layout list serves both sides: it names the ids to find
 * and the paths to spoil.
 */
#include "game/ui/common/UiServices.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "game/ui/common/CraftResourceNeededWidget.h"
#include "game/ui/common/DefaultWindow.h"
#include "game/ui/common/FreehuntEliteEnemyWidget.h"
#include "game/ui/common/FreehuntMatchResults.h"
#include "game/ui/common/GameIntro.h"
#include "game/ui/common/GameOutro.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/NotEnoughMoneyWindow.h"
#include "game/ui/common/QuitGameWindow.h"
#include "game/ui/common/ReviewPromptPopup.h"
#include "game/ui/common/SaveLoadWindow.h"
#include "game/ui/common/WindowWithTabs.h"
#include "tb/TBLanguage.h"
#include "tests/game/ui/common/UiFixture.h"

namespace zorva::test {
namespace {

using UiServicesTest = UiTest;

// Every layout of these windows with the ids the code looks up in it.
struct LayoutIds {
    const char* path;
    std::vector<const char*> ids;
};
// A layout added here is checked for its ids and also replaced by an empty one in the broken data
// test. An id belongs in the row of the file that holds it, as each file is loaded on its own.
const std::vector<LayoutIds> kLayouts = {
    {"data/gui/info_popup.tb.txt", {"txt_info", "btn_ok"}},
    {"data/gui/confirmation_popup.tb.txt", {"txt_info", "btn_ok", "btn_cancel"}},
    {"data/gui/hangar/not_enough_money.tb.txt", {"txt_price", "icon_price", "txt_need", "btn_cancel", "btn_buy_coins"}},
    {"data/gui/hud_notification.tb.txt", {"txt_info"}},
    {"data/gui/load_game.tb.txt", {"txt_title", "layout_fields", "btn_close"}},
    {"data/gui/save_load_widget_empty.tb.txt", {"main_content", "content_root", "txt_save_kind"}},
    {"data/gui/save_load_widget.tb.txt", {"main_content", "txt_save_kind", "txt_save_time", "txt_descr"}},
    {"data/gui/review_popup.tb.txt",
     {"txt_price", "icon_price", "assistant_img", "layout_name", "layout_main_text", "btn_yes", "btn_later", "btn_dont_ask"}},
    {"data/gui/hangar/craft_resource_needed_widget.tb.txt", {"image_widget", "txt_count"}},
    {"data/gui/hangar/craft_resource_needed_info_widget.tb.txt", {"txt_descr"}},
    {"data/gui/gameplay/freehunt_match_results.tb.txt",
     {"btn_leaderboards", "tap_to_continue_btn", "txt_scores", "txt_kills", "txt_assists", "txt_deaths", "layout_scores",
      "layout_kills", "layout_assists", "layout_deaths"}},
    {"data/gui/gameplay/freehunt_elite_enemy_widget.tb.txt", {"enemy_icon"}},
    {"data/gui/gameplay/intro.tb.txt", {"layout_main", "tap_to_continue", "main_container"}},
    {"data/gui/gameplay/outro.tb.txt", {"layout_main", "tap_to_continue", "main_container"}},
    {"data/gui/sample_tabs.tb.txt", {"tabcontainer"}},
};

TEST_F(UiServicesTest, EveryLayoutReadsCleanlyAndHoldsItsIds) {
    for (const LayoutIds& layout : kLayouts) {
        SCOPED_TRACE(layout.path);
        // A fresh holder for each layout: ids such as "txt_info" and "btn_ok" occur in several
        // files, and a shared parent could answer a lookup with a widget from an earlier one.
        auto* holder = new tb::TBWidget;
        root()->AddChild(holder);
        ASSERT_TRUE(ui::loadLayout(holder, layout.path));
        // The reader's error text is compared as well as the return value, so a complaint about
        // the content fails the test even when the load reports success.
        EXPECT_EQ(tb::g_widgets_reader->GetLastError(), "");
        for (const char* id : layout.ids) EXPECT_NE(holder->GetWidgetByID(tb::TBID(id)), nullptr) << id;
    }
    // A missing file and a null parent are both reported as false, not by a crash.
    EXPECT_FALSE(ui::loadLayout(root(), "data/gui/no_such_layout.tb.txt"));
    EXPECT_FALSE(ui::loadLayout(nullptr, "data/gui/info_popup.tb.txt"));
}

TEST_F(UiServicesTest, EveryKeyOfTheseWindowsIsInAllFourLanguages) {
    std::vector<std::string> keys = {
        "QUIT_GAME_POPUP", "YOU_STILL_NEED", "NOT_ENOUGH_MONEY", "STORE_ERROR_ANDROID", "STORE_ERROR_IOS", "SAVE_GAME",
        "LOAD_GAME", "SAVE_AUTOSAVE", "SAVE_SLOT_PREFIX", "CLOUD_SAVE_AUTO", "CLOUD_SAVE", "SAVE_DESCRIPTION", "SAVE_EMPTY",
        "ERROR_ICLOUD", "CLOUD_SAVE_SIGNIN_REQUIRED", "SAVE_GAME_OVERWRITE", "LOAD_GAME_CONFIRM", "GAME_SAVED",
        "GAME_SAVE_FAILED", "SAVE_KEPT_ASIDE", "SAVE_FAILED_NOTICE", "PRESS_X_TO_CONTINUE", "TAP_TO_CONTINUE", "OK",
        "CANCEL", "RATEGAME_SURE",
        "BONUS_RATE_GAME", "REVIEW_ASSISTANT_NAME", "REVIEW_QUESTION", "REVIEW_YES", "REVIEW_LATER", "REVIEW_DONT_ASK",
        "FREEHUNT_RESULTS", "FREEHUNT_SCORE", "FREEHUNT_KILLS", "FREEHUNT_ASSISTS", "FREEHUNT_DEATHS",
        "FREEHUNT_ELITE_ENEMY"};
    for (const char* resource : {"loot_box_1", "ship_part_ss_vertex", "ship_part_avalon", "ship_part_tornado_x",
                                 "ship_part_nova_arcadia_x", "goods_ore_helium3", "goods_ore_platinum", "goods_ore_gold",
                                 "goods_ore_pyroxene", "goods_ore_ferbyte", "goods_ore_element115", "currency",
                                 "goods_ore_crystal"}) {
        // Gives keys such as "loot_box_1_craft_hint", one for each resource.
        keys.push_back(std::string(resource) + "_craft_hint");
    }
    // Six lines each for the intro and the outro, numbered from 1: "narrative_intro_text_1" to
    // "narrative_intro_text_6" and likewise "game_outro_1" to "game_outro_6".
    for (int line = 1; line <= 6; ++line) {
        keys.push_back("narrative_intro_text_" + std::to_string(line));
        keys.push_back("game_outro_" + std::to_string(line));
    }
    for (const char* language : {"en", "ru", "ja", "kr"}) {
        // A new table for each language, apart from the one the interface uses, so a key present
        // in one language cannot hide its absence from the next.
        tb::TBLanguage table;
        const std::string path = std::string("data/gui/language/lng_") + language + ".txt";
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(table.LoadData(text.data(), text.size())) << path;
        for (const std::string& key : keys) EXPECT_TRUE(table.HasString(tb::TBID(key))) << language << " " << key;
    }
}

// Each window and widget as its owner makes it, then closed or let die.
const std::vector<std::pair<const char*, std::function<tb::TBWidget*()>>>& everyWindow() {
    // The list is built once, but each entry is a function: the widget is made only when the test
    // calls it, under the bundle root and language table in force at that moment. The caller gets
    // a raw pointer to a widget that the toolkit's tree deletes, so it must be watched through a
    // safe pointer.
    static const std::vector<std::pair<const char*, std::function<tb::TBWidget*()>>> list = {
        {"information", [] { return InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED")); }},
        {"confirmation", [] { return InformationPopup::createConfirmationWithKey(tb::TBID("GAME_SAVED")); }},
        {"quit", [] { return new QuitGameWindow; }},
        {"not enough money", [] { return new NotEnoughMoneyWindow(MakeCurrency(99, CurrencyKind::SOFT)); }},
        {"tabs",
         [] {
             auto* window = new WindowWithTabs("data/gui/sample_tabs.tb.txt");
             window->show();
             return window;
         }},
        {"notification", [] { return HudNotification::create(tb::TBID("GAME_SAVED"), 1); }},
        {"save and load", [] { return new SaveLoadWindow(SaveLoadWindow::kSaveMode); }},
        {"review prompt", [] { return new ReviewPromptPopup(grelt::svc().world()); }},
        {"craft counter",
         [] {
             auto* widget = new CraftResourceNeededWidget(grelt::Id("currency"), 1, 2,
                                                          "data/gui/hangar/craft_resource_needed_widget.tb.txt");
             ui::guiRoot()->AddChild(widget);
             // The toolkit sends keys to the focused widget, so the focus is asked for here to let
             // the test's Enter key reach the counter.
             widget->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
             return widget;
         }},
        {"free-hunt results", [] { return new FreehuntMatchResults({1, 2, 3, 4}); }},
        {"elite banner", [] { return new FreehuntEliteEnemyWidget("data/gui/soft_curr_hd.texture", nullptr); }},
        {"intro",
         [] {
             // Intro and outro are added to the root by hand here, as their owner does it; without
             // a place in the tree they would get neither frames nor input.
             auto* intro = new GameIntro(getGameIntroTexts());
             ui::guiRoot()->AddChild(intro);
             return intro;
         }},
        {"outro",
         [] {
             auto* outro = new GameOutro;
             ui::guiRoot()->AddChild(outro);
             return outro;
         }},
    };
    return list;
}

// Broken data: the layouts missing, or present without the ids the code
// looks up, and no language table at all. Every window still opens, runs
// and goes, its texts saying they are missing.
TEST_F(UiServicesTest, WindowsOpenAndCloseOverMissingLayoutsIdsAndTexts) {
    namespace fs = std::filesystem;
    // Both bundles lie in the test's own profile folder, which TearDown removes.
    const fs::path emptyLayouts = profile / "empty_layouts";
    for (const LayoutIds& layout : kLayouts) {
        fs::create_directories((emptyLayouts / layout.path).parent_path());
        // A layout that parses, but whose only id is "other", so it loads while the lookups of the
        // listed ids find nothing.
        std::ofstream(emptyLayouts / layout.path) << "# nothing here\nTBLayout: id: other\n";
    }
    const fs::path noLayouts = profile / "no_layouts";
    // Only an empty data folder: here loading the layout itself fails.
    fs::create_directories(noLayouts / "data");
    // Emptied once and not filled again in this test, so both rounds and the popup at the end run
    // without texts.
    tb::g_tb_lng->Clear();
    for (const fs::path& bundle : {emptyLayouts, noLayouts}) {
        SCOPED_TRACE(bundle.string());
        grelt::platform::setBundleRoot(bundle);
        for (const auto& [name, make] : everyWindow()) {
            SCOPED_TRACE(name);
            tb::TBWidget* widget = make();
            ASSERT_NE(widget, nullptr);
            // Enter or the tap may close the window, and the frames that follow may delete it.
            // Each later step therefore asks the safe pointer first and does not use the raw one.
            tb::TBWidgetSafePointer alive(widget);
            frames(3);
            keyPress(tb::TB_KEY_ENTER);
            if (tb::TBWidget* still = alive.Get()) tapOn(still);
            frames(3);
            // A window that neither the key nor the tap closed is ended here; one frame later it
            // must be deleted whichever way it went.
            if (tb::TBWidget* still = alive.Get()) still->Die();
            frames(1);
            EXPECT_EQ(alive.Get(), nullptr);
        }
        // A fresh root keeps anything a window left behind, such as a popup it opened, out of the
        // next round.
        grelt::svc().guiManager().replaceRoot();
    }
    // The shipped layouts are needed again, as the popup below must have its "txt_info" field; the
    // language table stays empty, so that field shows the placeholder.
    grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
    // A missing key reads as the placeholder.
    InformationPopup* popup = InformationPopup::createInfoWithKey(tb::TBID("GAME_SAVED"));
    EXPECT_EQ(textOf(popup->GetWidgetByID(tb::TBID("txt_info"))), "<TRANSLATE!>");
}

} // namespace
} // namespace zorva::test
