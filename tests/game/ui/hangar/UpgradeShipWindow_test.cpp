/*
 * The ship upgrade window is tested here from the stars on its kind buttons to a finished
 * purchase. Level, uniform and balance come from the game state, and the window turns them into
 * panel values, a price and badges. Buying runs from the upgrade button through a confirmation
 * popup to the new level and a first save, then the ShipUpgraded event and a second save.
 * Selecting a kind lights up the value panels that belong to it, which can be more than one.
 * Popups need frames to open and close, so the purchase tests run some before they look for the
 * next one.
 */
#include "game/ui/hangar/UpgradeShipWindow.h"

#include <limits>

#include "game/database/PlayerShipDescription.h"
#include "game/ui/common/InformationPopup.h"
#include "tests/game/ui/hangar/ShipScreensFixture.h"

namespace zorva::test {
namespace {

class UpgradeShipWindowTest : public ShipScreensTest {
protected:
    // As in the shop tests, the root widget owns the window, and a test that ends it early calls
    // Die().
    UpgradeShipWindow* open(grelt::Id ship) {
        auto* window = new UpgradeShipWindow(ship);
        window->SetRect(root()->GetRect());
        root()->AddChild(window);
        frames(2);
        return window;
    }
    static std::string starsOf(UpgradeGroupButton* button) {
        // "+" bright, "-" dimmed, "." hidden.
        std::string stars;
        for (int n = 1; n <= 5; ++n) {
            tb::TBWidget* star = button->GetWidgetByID(tb::TBID(("star_" + std::to_string(n)).c_str()));
            // Visibility is looked at first, so a hidden star reads "." whatever its disabled
            // state. The result has five characters in every case: level 1 of 3 gives "+--..".
            if (star->GetVisibility() != tb::WIDGET_VISIBILITY_VISIBLE) {
                stars += '.';
            } else {
                stars += star->GetState(tb::WIDGET_STATE_DISABLED) ? '-' : '+';
            }
        }
        return stars;
    }
    // The panels use the same ids for their inner texts, so the search has to start at the panel
    // and not at the window. By default the present value is read; "txt_add_value" gives the one
    // after the next upgrade.
    static std::string valueOf(UpgradeShipWindow* window, int param, const char* id = "txt_current_value") {
        return textOf(window->getPanel(param)->GetWidgetByID(tb::TBID(id)));
    }
};

TEST_F(UpgradeShipWindowTest, StarsAndPictureFollowTheLevel) {
    struct Case {
        int kind;
        int level;
        int count;
        const char* stars;
        const char* image;
    };
    // Stars up to the level are bright, those from there to the count are dimmed and the rest are
    // hidden; a level above the count still wins, so 4 of 3 shows four. Armor has a picture for
    // each level, while the accelerator goes from picture 1 at level 2 to 2 at level 3 and 3 at
    // level 5.
    const Case cases[] = {
        {1, 2, 5, "++---", "data/gui/upgrade/accelerator_1.texture"},
        {1, 3, 5, "+++--", "data/gui/upgrade/accelerator_2.texture"},
        {1, 5, 5, "+++++", "data/gui/upgrade/accelerator_3.texture"},
        {0, 4, 5, "++++-", "data/gui/upgrade/armor_4.texture"},
        {0, 5, 5, "+++++", "data/gui/upgrade/armor_5.texture"},
        {3, 1, 3, "+--..", "data/gui/upgrade/container_1.texture"},
        {2, 4, 3, "++++.", "data/gui/upgrade/mining_2.texture"},
        // Levels as an edited save may hold them: no count runs past the
        // fifth star.
        {0, std::numeric_limits<int>::max(), 5, "+++++", "data/gui/upgrade/armor_5.texture"},
        {3, std::numeric_limits<int>::max(), 3, "+++++", "data/gui/upgrade/container_3.texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " level " << c.level << " of " << c.count);
        // The button works without a window or a ship: update() gets level and count directly,
        // which allows levels that the sample ships do not have.
        auto* button = new UpgradeGroupButton(c.kind);
        root()->AddChild(button);
        button->update(c.level, c.count);
        EXPECT_EQ(starsOf(button), c.stars);
        EXPECT_EQ(button->getImagePath(), c.image);
        button->Die();
    }
}

TEST_F(UpgradeShipWindowTest, OpensOnArmorWithItsNextValueAndOthersReadMaxAtTheirTop) {
    own("tornado_x");
    state->setPlayerShip(kTornado);
    UpgradeShipWindow* window = open(kTornado);
    EXPECT_EQ(window->getSelectedKind(), 0);
    EXPECT_TRUE(window->getKindButton(0)->GetState(tb::WIDGET_STATE_SELECTED));
    EXPECT_TRUE(window->getPanel(0)->GetState(tb::WIDGET_STATE_SELECTED));
    EXPECT_EQ(valueOf(window, 0), "100");
    EXPECT_EQ(valueOf(window, 0, "txt_add_value"), "150");
    // Mining has one level on this ship: at its top it reads "MAX" unselected.
    EXPECT_EQ(valueOf(window, 4, "txt_add_value"), "MAX");
    EXPECT_EQ(window->getPanel(4)->GetWidgetByID(tb::TBID("arrow"))->GetVisibility(), tb::WIDGET_VISIBILITY_GONE);
    // An unselected panel below its top keeps its next value INVISIBLE and not GONE, so the text
    // still takes up its room in the layout. The arrow of a panel at its top is GONE.
    EXPECT_EQ(window->getPanel(2)->GetWidgetByID(tb::TBID("txt_add_value"))->GetVisibility(),
              tb::WIDGET_VISIBILITY_INVISIBLE);
    EXPECT_EQ(valueOf(window, 3), "2.5 s");
    // This panel has no arrow widget at all, so a lookup of one can give null.
    EXPECT_EQ(window->getPanel(5)->GetWidgetByID(tb::TBID("arrow")), nullptr);

    window->selectKind(2);
    EXPECT_TRUE(window->getPanel(4)->GetState(tb::WIDGET_STATE_SELECTED));
    EXPECT_TRUE(window->getPanel(5)->GetState(tb::WIDGET_STATE_SELECTED));
    EXPECT_FALSE(window->getPanel(0)->GetState(tb::WIDGET_STATE_SELECTED));
}

TEST_F(UpgradeShipWindowTest, TheUniformsBonusIsInTheValues) {
    own("tornado_x");
    state->setPlayerShip(kTornado);
    // The expected texts are worked out from the ship's description with the same uniform, so the
    // test holds no sample figures of its own.
    const PlayerShipDescription& d = *data.database().getPlayerShip(kTornado);
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        // The uniform is set before the window opens, and a new window is opened for each of the
        // two uniforms.
        if (skin == 1) state->setShipSkin(kTornado, 1);
        UpgradeShipWindow* window = open(kTornado);
        char shields[16];
        std::snprintf(shields, sizeof shields, "%.0f", d.getShields(1, skin));
        EXPECT_EQ(valueOf(window, 0), shields);
        EXPECT_EQ(valueOf(window, 7), std::to_string(d.getCargo(1, skin)));
        window->Die();
        frames(1);
    }
    // Without a difference between the uniforms, a window that ignored the bonus would pass the
    // cargo check above.
    EXPECT_NE(d.getCargo(1, 1), d.getCargo(1, 0)) << "the sample uniform changes cargo";
}

TEST_F(UpgradeShipWindowTest, PriceColourAndBadgesFollowTheBalance) {
    setSoft(0);
    UpgradeShipWindow* window = open(kEndurance);
    tb::TBWidget* price = window->GetWidgetByID(tb::TBID("txt_count"));
    EXPECT_EQ(textOf(price), "400");
    EXPECT_EQ(price->GetSkinBg(), tb::TBID("RedText"));
    EXPECT_EQ(window->getKindButton(0)->GetWidgetByID(tb::TBID("notif_icon")), nullptr);
    // The open window has to react to the new balance within this call, as no frame runs before
    // the checks. Exactly the price is enough: 400 turns the label from red and adds the badge,
    // which did not exist before.
    state->addCurrency(MakeCurrency(400, CurrencyKind::SOFT));
    EXPECT_EQ(price->GetSkinBg(), tb::TBID("HighlightedText"));
    EXPECT_NE(window->getKindButton(0)->GetWidgetByID(tb::TBID("notif_icon")), nullptr);
}

TEST_F(UpgradeShipWindowTest, BuyingUpgradesTheKindSelectedAtTheClickThenSavesThenReports) {
    setSoft(1000);
    UpgradeShipWindow* window = open(kEndurance);
    // Holding the save count of each event makes one comparison prove two things: {1} means a
    // single event, sent after the first save.
    std::vector<int> savesAtEvent;
    auto upgraded = subscribe<events::ShipUpgraded>([&](const events::ShipUpgraded& e) {
        EXPECT_EQ(e.ship, kEndurance);
        EXPECT_EQ(e.kind, 0);
        savesAtEvent.push_back(flow.saves);
    });
    tapOn(window->GetWidgetByID(tb::TBID("btn_upgrade")));
    frames(12);
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    InformationPopup* confirmation = all<InformationPopup>().front();
    // The purchase has to keep to the kind the question was asked about, so armor goes from level
    // 1 to 2 and 1,000 less 400 leaves 600.
    window->selectKind(1); // another kind selected while the question is open
    tapOn(confirmation->GetWidgetByID(tb::TBID("btn_ok")));
    EXPECT_EQ(savesAtEvent, std::vector<int>{1}) << "announced once written";
    EXPECT_EQ(flow.saves, 2);
    EXPECT_EQ(state->getShipUpgradeState(kEndurance)->getUpgradeLevel(ShipUpgrade::ARMOR), 2);
    EXPECT_EQ(soft(), 600);
    EXPECT_EQ(logged("analytics"), std::vector<std::string>{"upgrade_ship id=endurance kind=ARMOR to_level=2"});
    EXPECT_EQ(valueOf(window, 0), "130");
    // The event must be logged ahead of the analytics line. If the event were missing, find()
    // would give npos, the largest value, and the comparison would fail; that the analytics line
    // is there was checked above.
    const std::string log = logText.str();
    EXPECT_LT(log.find("event ShipUpgraded"), log.find("analytics upgrade_ship"));
}

// The question and the news are each one sentence of the language, the
// kind's name and the level standing where its word order puts them.
TEST_F(UpgradeShipWindowTest, TheQuestionAndTheNewsReadInTheLanguagesOwnWordOrder) {
    const struct {
        const char* file;
        const char* question;
        const char* news;
    } cases[] = {
        {"data/gui/language/lng_en.txt", "Would you like to upgrade <color #d5a060>Armor</color>?",
         "<color #d5a060>Armor</color> upgraded to level <color #d5a060>2</color>!"},
        {"data/gui/language/lng_ja.txt", "<color #d5a060>装甲</color>を強化しますか？",
         "<color #d5a060>装甲</color>がレベル<color #d5a060>2</color>に上がった！"},
        {"data/gui/language/lng_ru.txt", "Улучшить параметр «<color #d5a060>Броня</color>»?",
         "Параметр «<color #d5a060>Броня</color>» улучшен до уровня <color #d5a060>2</color>!"},
        // The object particle as the kind's name ends: 장갑 takes 을.
        {"data/gui/language/lng_kr.txt", "<color #d5a060>장갑</color>을 강화하시겠습니까?",
         "<color #d5a060>장갑</color> 레벨 <color #d5a060>2</color> 달성!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The language is loaded before the window opens, so its texts are built in that language
        // from the start.
        ASSERT_TRUE(grelt::svc().guiManager().loadLanguage(c.file));
        // The case before has raised armor to level 2. Back at 1, the purchase leads to level 2
        // again, the number that stands in each news text.
        state->getShipUpgradeState(kEndurance)->m_upgradeLevels = {1, 1, 1, 1};
        setSoft(1000);
        UpgradeShipWindow* window = open(kEndurance);
        tapOn(window->GetWidgetByID(tb::TBID("btn_upgrade")));
        frames(12);
        ASSERT_EQ(all<InformationPopup>().size(), 1u);
        InformationPopup* confirmation = all<InformationPopup>().front();
        EXPECT_EQ(textOf(confirmation->GetWidgetByID(tb::TBID("txt_info"))), c.question);
        tapOn(confirmation->GetWidgetByID(tb::TBID("btn_ok")));
        frames(12);
        ASSERT_EQ(all<InformationPopup>().size(), 1u);
        InformationPopup* news = all<InformationPopup>().front();
        EXPECT_EQ(textOf(news->GetWidgetByID(tb::TBID("txt_info"))), c.news);
        // News and window are both ended here, since the next case again expects to find exactly
        // one popup.
        news->Die();
        window->Die();
        frames(2);
    }
    // The language belongs to a service shared beyond this test, and other tests compare English
    // texts.
    ASSERT_TRUE(grelt::svc().guiManager().loadLanguage("data/gui/language/lng_en.txt"));
}

TEST_F(UpgradeShipWindowTest, AConfirmationThatComesTooLateBuysNothing) {
    setSoft(400);
    UpgradeShipWindow* window = open(kEndurance);
    tapOn(window->GetWidgetByID(tb::TBID("btn_upgrade")));
    frames(12);
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    InformationPopup* confirmation = all<InformationPopup>().front();
    // One short of the price is enough to refuse: the balance has to be checked again at the
    // confirmation, not just when the question opens.
    setSoft(399);
    tapOn(confirmation->GetWidgetByID(tb::TBID("btn_ok")));
    EXPECT_EQ(state->getShipUpgradeState(kEndurance)->getUpgradeLevel(ShipUpgrade::ARMOR), 1);
    EXPECT_EQ(soft(), 399);
    frames(12);

    setSoft(400);
    tapOn(window->GetWidgetByID(tb::TBID("btn_upgrade")));
    frames(12);
    confirmation = all<InformationPopup>().front();
    // The window goes while its question is still open, so the answer arrives with nobody left to
    // carry it out and must change neither level nor record.
    window->Die();
    frames(2);
    tapOn(confirmation->GetWidgetByID(tb::TBID("btn_ok")));
    EXPECT_EQ(state->getShipUpgradeState(kEndurance)->getUpgradeLevel(ShipUpgrade::ARMOR), 1) << "the window went";
    EXPECT_EQ(flow.saves, 0);
}

TEST_F(UpgradeShipWindowTest, AtTheMaximumTheButtonOnlySaysSo) {
    setSoft(100000);
    // Armor is the first entry, and 3 is its top level on this ship. The large balance rules out
    // money as the reason why nothing is bought.
    state->getShipUpgradeState(kEndurance)->m_upgradeLevels = {3, 1, 1, 1};
    UpgradeShipWindow* window = open(kEndurance);
    EXPECT_EQ(valueOf(window, 0, "txt_add_value"), "MAX");
    EXPECT_NE(window->GetWidgetByID(tb::TBID("layout_price"))->GetVisibility(), tb::WIDGET_VISIBILITY_VISIBLE);
    tapOn(window->GetWidgetByID(tb::TBID("btn_upgrade")));
    // The single popup is a notice and not the usual question, and the unchanged balance below
    // shows that the tap bought nothing.
    ASSERT_EQ(all<InformationPopup>().size(), 1u);
    EXPECT_EQ(textOf(all<InformationPopup>().front()->GetWidgetByID(tb::TBID("txt_info"))),
              "This upgrade is at its maximum");
    EXPECT_EQ(soft(), 100000);
}

TEST_F(UpgradeShipWindowTest, FocusingAKindButtonSelectsIt) {
    UpgradeShipWindow* window = open(kEndurance);
    // Focus alone selects the kind, without a tap, and the panel lit for kind 3 is number 7, so
    // kind and panel numbers do not match.
    window->getKindButton(3)->SetFocus(tb::WIDGET_FOCUS_REASON_NAVIGATION);
    EXPECT_EQ(window->getSelectedKind(), 3);
    EXPECT_TRUE(window->getPanel(7)->GetState(tb::WIDGET_STATE_SELECTED));
}

} // namespace
} // namespace zorva::test
