/*
 * Plays a real level with the mining HUD and checks the cargo and boost gauges, the pointers, the
 * question about leaving and the list of the hold. The fixture loads the scene and caches its HUD
 * and goods component. A test then changes the cargo or the world, usually advances some frames so
 * the interface can catch up, and reads the result back from the widgets. Popups and dialogs are
 * looked for from the GUI root or through the HUD's own pointer, while gauges are looked up under
 * the HUD root.
 */
#include "game/ui/level/LevelHud_Mining.h"

#include <string>
#include <vector>

#include "engine/gui/GuiManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/Sprite2DComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GlobalIds.h"
#include "game/database/Inventory.h"
#include "game/database/LanguageText.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/level/LevelScene.h"
#include "game/ui/level/CargoModuleContentsPopup.h"
#include "game/ui/level/CompleteMissionDialog.h"
#include "game/ui/level/EntityIndicators.h"
#include "game/ui/level/HudTopProgressBar2D.h"
#include "game/ui/level/LevelUi.h"
#include "tb/TBWidgetEvent.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// The first mining mission's level: its world has asteroids with ore ahead
// and beside the ship; the tests add the exit portal. No mode runs, so no
// intro hides the HUD and nothing but the tests touches the hold.
class LevelHudMiningTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // The factory returns null whatever the mission, which is what keeps a mode from running.
        // It is set before the game starts and the scene is played.
        modes = [](std::shared_ptr<const MissionDescription>, MissionHost*, grelt::Entity) {
            return std::unique_ptr<GameMode>();
        };
        startLevelGame();
        scene = play("ss_flamy_mining");
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->getFailure().empty()) << scene->getFailure();
        // The cast gives null if the level came up with another kind of HUD. A fatal failure in
        // SetUp makes gtest skip the test body, so the tests can use these pointers unchecked.
        hud = dynamic_cast<LevelHud_Mining*>(scene->getUi()->getHud());
        ASSERT_NE(hud, nullptr);
        scene->getUi()->controlsEnabled = false;
        goods = world().findProcessor<GoodsComponentProcessor>();
        ASSERT_NE(goods, nullptr);
        ASSERT_TRUE(goods->has(scene->getPlayer()));
    }

    EventBus& bus() { return *game->getEventBus(); }
    static tb::TBWidget* guiRoot() { return grelt::svc().guiManager().getRoot(); }
    static grelt::Sprite2DComponentProcessor& sprites() { return world().sprite2d<grelt::Sprite2DComponentProcessor>(); }
    // Looks at visibility rather than pool size, since a pooled sprite may exist while hidden. An
    // empty pool counts as nothing shown.
    static bool anyShown(const EntityIndicators& group) {
        for (std::size_t i = 0; i < group.poolSize(); ++i) {
            if (sprites().isVisible(group.sprite(i))) return true;
        }
        return false;
    }
    tb::TBWidget* hudWidget(const char* id) const { return scene->getUi()->getHudRoot()->GetWidgetByID(tb::TBID(id)); }
    // Sends the click event straight to the widget, with no hit testing and no pointer down or up.
    // The ASSERT returns only from this helper: on a null widget the failure is recorded, but the
    // calling test runs on.
    static void click(tb::TBWidget* widget) {
        ASSERT_NE(widget, nullptr);
        tb::TBWidgetEvent ev(tb::EVENT_TYPE_CLICK);
        widget->InvokeEvent(ev);
    }

    // Plain pointers that the fixture never deletes. SetUp fills them anew for each test, because
    // gtest builds a fresh fixture every time.
    LevelScene* scene = nullptr;
    LevelHud_Mining* hud = nullptr;
    GoodsComponentProcessor* goods = nullptr;
};

TEST_F(LevelHudMiningTest, TheCargoGaugeShowsLoadOverCapacity) {
    const grelt::Entity player = scene->getPlayer();
    goods->addCargo(player, 7);
    frames(1);
    tb::TBWidget* gauge = hudWidget("progress_health");
    ASSERT_NE(gauge, nullptr);
    // The capacity is read from the component, so the test holds whatever size the ship's hold
    // has.
    EXPECT_EQ(textOf(gauge->GetWidgetByID(tb::TBID("text_main"))),
              "7/" + std::to_string(goods->getCargoCapacity(player)));
}

// The HUD comes back from a cinematic (the intro) to a paused game when the
// first-mining hint opens at once: the gauge says what is aboard then,
// before any frame of the HUD runs.
TEST_F(LevelHudMiningTest, TheCargoGaugeIsRightTheMomentTheHudShows) {
    const grelt::Entity player = scene->getPlayer();
    LevelUi* ui = scene->getUi();
    // The cargo changes while the interface is hidden and no frame is run afterwards, so showing
    // the interface must itself refresh the gauge.
    ui->setUiVisible(false);
    goods->addCargo(player, 7);
    ui->setUiVisible(true);
    tb::TBWidget* gauge = hudWidget("progress_health");
    ASSERT_NE(gauge, nullptr);
    const int capacity = goods->getCargoCapacity(player);
    EXPECT_EQ(textOf(gauge->GetWidgetByID(tb::TBID("text_main"))), "7/" + std::to_string(capacity));
    const auto& bar = static_cast<HudTopProgressBar2D&>(hud->cargoGauge());
    // The fill is the full width times load over capacity, cut down to a whole pixel. With a width
    // of 200 and a capacity of 30, a load of 7 gives 46.67, so 46. The comparison is exact, so the
    // gauge has to truncate as well.
    EXPECT_EQ(bar.progressWidget()->GetRect().w, static_cast<int>(static_cast<float>(bar.fullRect().w) * 7.0f /
                                                                    static_cast<float>(capacity)));
}

TEST_F(LevelHudMiningTest, AFullHoldLeavesOnlyThePortalPointedAt) {
    const grelt::Entity portal = world().spawn();
    world().sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(portal, glm::vec3(0.0f, 0.0f, 400.0f));
    world().tags<grelt::TagComponentProcessor>().add(portal, MINING_PORTAL_TAG);
    const grelt::Entity ore = world().spawn();
    world().sceneGraph<grelt::SceneGraphComponentProcessor>().setPosition(ore, glm::vec3(300.0f, 0.0f, 0.0f));
    world().tags<grelt::TagComponentProcessor>().add(ore, ORE_BUNCH_TAG);
    frames(1);
    // All three groups must show first; otherwise the two that are expected to vanish below could
    // pass without ever having been visible.
    EXPECT_TRUE(anyShown(hud->pointers(0)));
    EXPECT_TRUE(anyShown(hud->pointers(1)));
    EXPECT_TRUE(anyShown(hud->pointers(2)));
    // The flag is set by hand while the hold stays as it was, so this checks how the pointers
    // react to the flag, not how the flag comes about.
    hud->cargoFull = true;
    frames(1);
    EXPECT_FALSE(anyShown(hud->pointers(0)));
    EXPECT_FALSE(anyShown(hud->pointers(1)));
    EXPECT_TRUE(anyShown(hud->pointers(2)));
}

TEST_F(LevelHudMiningTest, ThePortalWithRoomLeftAsksAndTheAnswerGoesToTheMode) {
    std::vector<bool> answers;
    struct Case {
        const char* button;
        bool leave;
    };
    for (const Case& c : {Case{"btn_complete", true}, Case{"btn_cancel", false}}) {
        // Without this the second round would compare true and false together against a lone
        // false.
        answers.clear();
        hud->askLeave([&answers](bool leave) { answers.push_back(leave); });
        frames(10);
        EXPECT_TRUE(game->isPaused());
        EXPECT_FALSE(scene->getUi()->isUiVisible());
        // A tap in the corner, on the dimmer beside the dialog.
        guiRoot()->InvokePointerDown(2, 2, 1, tb::TB_MODIFIER_NONE, true);
        guiRoot()->InvokePointerUp(2, 2, tb::TB_MODIFIER_NONE, true);
        frames(10);
        // The button still being there and no answer having arrived show that a tap beside the
        // dialog neither closes it nor counts as a choice.
        ASSERT_NE(guiRoot()->GetWidgetByID(tb::TBID(c.button)), nullptr) << "still open";
        EXPECT_TRUE(answers.empty());
        click(guiRoot()->GetWidgetByID(tb::TBID(c.button)));
        frames(20);
        // Comparing the whole vector checks the number of answers too: the callback must have run
        // exactly once, with this button's value.
        EXPECT_EQ(answers, std::vector<bool>{c.leave}) << c.button;
        EXPECT_FALSE(game->isPaused());
        EXPECT_TRUE(scene->getUi()->isUiVisible());
    }
}

TEST_F(LevelHudMiningTest, ATapOnTheCargoGaugeListsTheHoldOnce) {
    const grelt::Entity player = scene->getPlayer();
    // The items feed the list and the cargo amount feeds the load figure. They are set separately,
    // so both get 3 to agree.
    goods->addItem(player, grelt::Id("goods_ore_iron"), 3);
    goods->addCargo(player, 3);
    frames(1);
    click(hudWidget("progress_health"));
    // No frame runs between the clicks, and this one starts at the gauge's text and reaches the
    // gauge by bubbling up through its parents. A second popup would show in the count below.
    click(hudWidget("progress_health")->GetWidgetByID(tb::TBID("text_main")));
    frames(10);
    int popups = 0;
    for (tb::TBWidget* w = guiRoot()->GetFirstChild(); w != nullptr; w = w->GetNext()) {
        // A closed widget can stay in the tree while it fades out, so dying ones are not counted.
        if (tb::TBSafeCast<CargoModuleContentsPopup>(w) != nullptr && !w->GetIsDying()) ++popups;
    }
    EXPECT_EQ(popups, 1);
    ASSERT_NE(hud->cargoPopup(), nullptr);
    EXPECT_TRUE(game->isPaused());
    EXPECT_EQ(textOf(hud->cargoPopup()->GetWidgetByID(tb::TBID("txt_load"))),
              "3/" + std::to_string(goods->getCargoCapacity(player)));
    EXPECT_EQ(textOf(hud->cargoPopup()->GetWidgetByID(tb::TBID("txt_contents"))),
              formatInventoryList(*goods->getInventory(player)));
    click(hud->cargoPopup()->GetWidgetByID(tb::TBID("btn_ok")));
    frames(20);
    EXPECT_EQ(hud->cargoPopup(), nullptr);
    EXPECT_FALSE(game->isPaused());
    EXPECT_TRUE(scene->getUi()->isUiVisible());
}

// Each gauge says what it is after its number, as the battle HUD's bars
// do (the boost in the battle's own word); the two words start at one edge,
// and stay there as the hold fills from one digit to two.
TEST_F(LevelHudMiningTest, TheGaugesSayWhatTheyAreAfterTheirNumbers) {
    struct Gauge {
        const char* id;
        const char* word;
    };
    // Negative means nothing measured yet. Two loads times two gauges give four positions, and the
    // last three are each compared with the one before.
    int wordsLeft = -1;
    for (const int load : {7, 10}) {
        SCOPED_TRACE(load);
        // Adds only the difference to reach the wanted load: 7 into the empty hold, then 3 more to
        // make 10.
        goods->addCargo(scene->getPlayer(), load - goods->getCargoAmount(scene->getPlayer()));
        frames(1);
        ASSERT_EQ(goods->getCargoAmount(scene->getPlayer()), load);
        for (const Gauge& gauge : {Gauge{"progress_health", "Cargo"}, Gauge{"progress_acceleration", "Boost"}}) {
            SCOPED_TRACE(gauge.id);
            tb::TBWidget* bar = hudWidget(gauge.id);
            ASSERT_NE(bar, nullptr);
            tb::TBWidget* number = bar->GetWidgetByID(tb::TBID("text_main"));
            tb::TBWidget* word = bar->GetWidgetByID(tb::TBID("bar_label"));
            ASSERT_NE(number, nullptr);
            ASSERT_NE(word, nullptr);
            EXPECT_EQ(textOf(word), gauge.word);
            EXPECT_TRUE(word->GetVisibilityCombined());
            EXPECT_GE(word->GetRect().x, number->GetRect().x + number->GetRect().w) << "after the number";
            EXPECT_LE(number->GetPreferredSize().pref_w, number->GetRect().w) << "the number has its room";
            int x = 0;
            int y = 0;
            // A widget's rectangle is relative to its parent, so the left edge is converted to
            // root coordinates before words from two different gauges are compared.
            word->ConvertToRoot(x, y);
            if (wordsLeft >= 0) EXPECT_EQ(x, wordsLeft) << "the words line up and stay put";
            wordsLeft = x;
        }
    }
}

// The cargo gauge answers a press anywhere on it, on its fill, its load or
// its word, as one control: the press lists the hold, and the level
// interface counts the gauge among the HUD's controls (which the mouse's
// steering leaves be). The boost gauge answers none.
TEST_F(LevelHudMiningTest, APressAnywhereOnTheCargoGaugeListsTheHold) {
    frames(1);
    const LevelUi* ui = scene->getUi();
    // Takes the middle in the widget's own coordinates and converts it to the root's, which hit
    // testing and pointer events use. A 100 by 20 widget at root position 40, 10 gives 90, 20.
    const auto centre = [](tb::TBWidget* widget) {
        int x = widget->GetRect().w / 2;
        int y = widget->GetRect().h / 2;
        widget->ConvertToRoot(x, y);
        return tb::TBPoint(x, y);
    };
    for (const char* part : {"progress_track", "text_main", "bar_label"}) {
        SCOPED_TRACE(part);
        tb::TBWidget* boostPart = hudWidget("progress_acceleration")->GetWidgetByID(tb::TBID(part));
        ASSERT_NE(boostPart, nullptr);
        const tb::TBPoint beside = centre(boostPart);
        // The last argument lets the search descend into children, so the question is put for the
        // widget a real press would land on.
        EXPECT_FALSE(ui->hudTakesPressOn(guiRoot()->GetWidgetAt(beside.x, beside.y, true))) << "the boost gauge";

        tb::TBWidget* cargoPart = hudWidget("progress_health")->GetWidgetByID(tb::TBID(part));
        ASSERT_NE(cargoPart, nullptr);
        const tb::TBPoint at = centre(cargoPart);
        EXPECT_TRUE(ui->hudTakesPressOn(guiRoot()->GetWidgetAt(at.x, at.y, true)));
        guiRoot()->InvokePointerDown(at.x, at.y, 1, tb::TB_MODIFIER_NONE, false);
        guiRoot()->InvokePointerUp(at.x, at.y, tb::TB_MODIFIER_NONE, false);
        frames(10);
        ASSERT_NE(hud->cargoPopup(), nullptr) << "the press listed the hold";
        click(hud->cargoPopup()->GetWidgetByID(tb::TBID("btn_ok")));
        frames(20);
        // The popup has to be gone before the next part is pressed, or the non-null check there
        // could pass on the old one.
        ASSERT_EQ(hud->cargoPopup(), nullptr);
    }
}

TEST_F(LevelHudMiningTest, TheHoldIsListedInColouredCountsAndEmptyWhenEmpty) {
    Inventory hold;
    EXPECT_EQ(formatInventoryList(hold), "");
    hold.addItem(grelt::Id("goods_ore_iron"), 12);
    hold.addItem(grelt::Id("goods_ore_gold"), 1);
    // The list is expected in ascending id order, not in the order of adding. Taking the smaller
    // and larger id spares the test from assuming which ore comes first.
    const grelt::Id first = std::min(grelt::Id("goods_ore_iron"), grelt::Id("goods_ore_gold"));
    const grelt::Id second = std::max(grelt::Id("goods_ore_iron"), grelt::Id("goods_ore_gold"));
    auto line = [&](grelt::Id id) {
        return "<color #44a59f>" + std::to_string(hold.getItemCount(id)) + "x</color> " + translate(id.getId()) + "\n";
    };
    EXPECT_EQ(formatInventoryList(hold), line(first) + line(second));
    // The expected lines call translate too, so a missing name would match on both sides above.
    // This looks for the marker of an untranslated text instead.
    EXPECT_EQ(translate(grelt::Id("goods_ore_iron").getId()).find("TRANSLATE"), std::string::npos)
        << "the goods have their names";
}

} // namespace
} // namespace zorva::test
