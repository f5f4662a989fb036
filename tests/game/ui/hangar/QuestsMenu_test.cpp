/*
 * Fills the quest manager with quests of known progress and reward, opens the quests menu on them
 * and reads its panels back. The checks cover the order and texts of the panels, the numbers and
 * plurals of several languages, the layout of a long description, the payment of a claim, and how
 * the daily tab and the badges follow the state. Quests have to be added before the menu is
 * opened, and a test that opens several menus lets each one die and runs frames before the next.
 */
#include "game/ui/hangar/QuestsMenu.h"

#include <memory>
#include <vector>

#include "engine/controller/EngineController.h"
#include "engine/gui/GuiManager.h"

#include "game/database/GoodsCatalog.h"
#include "game/state/GameState.h"
#include "game/state/Quest.h"
#include "game/state/QuestManager.h"
#include "game/ui/common/DefaultWindow.h"
#include "tests/game/state/ProgressFixture.h"
#include "tests/game/ui/hangar/MenuFixture.h"
#include "tb/TBCore.h"
#include "tb/TBLanguage.h"
#include "tb/TBTabContainer.h"

namespace zorva::test {
namespace {

class QuestsMenuTest : public MenuTest {
protected:
    // The quests a new game brings along are dropped, so that the panels counted in a test are its
    // own.
    void SetUp() override {
        MenuTest::SetUp();
        state->m_questManager->m_activeQuests.clear();
    }
    // Puts the quest straight into the manager's map under its id, so the same id again replaces
    // the earlier quest. Progress is kept in the quest's data and not in a field. A quest whose
    // progress has reached its target, such as 5 of 5, is complete and gets a claim button.
    void add(const std::string& id, std::int32_t tag, std::int32_t progress, std::int32_t target, QuestReward reward) {
        auto quest = std::make_unique<QuestCountable>(id, target);
        quest->tag = tag;
        quest->reward = reward;
        quest->data["currentCount"] = progress;
        state->m_questManager->m_activeQuests[id] = std::move(quest);
    }
    static QuestReward currency(std::int64_t amount) {
        QuestReward reward;
        reward.type = QuestRewardType::CURRENCY;
        reward.currency = MakeCurrency(amount, CurrencyKind::SOFT);
        return reward;
    }
    // No amount is set: the menu shows such a reward as "x 1".
    static QuestReward item(const char* id) {
        QuestReward reward;
        reward.type = QuestRewardType::ITEM;
        reward.item = grelt::Id(id);
        return reward;
    }
    // The root owns the menu once it is added. The frames after SetRect() let the panels be built
    // and laid out before a test measures or taps them.
    QuestsMenu* open() {
        auto* menu = new QuestsMenu();
        root()->AddChild(menu);
        menu->SetRect(tb::TBRect(0, 0, kWidth, kHeight));
        frames(2);
        return menu;
    }
    // Gives the direct children only, in the order shown. They are bare pointers, so take the list
    // afresh once frames have run after a claim.
    static std::vector<tb::TBWidget*> panels(tb::TBWidget* menu, const char* holder) {
        std::vector<tb::TBWidget*> found;
        for (tb::TBWidget* p = byId(menu, holder)->GetFirstChild(); p != nullptr; p = p->GetNext()) found.push_back(p);
        return found;
    }
    // Joins the texts of the widget and everything below it, parents before children. The bar
    // between them keeps two neighbouring texts from running together into a word that neither
    // contains.
    static std::string allTexts(tb::TBWidget* widget) {
        std::string text = widget->GetText().CStr();
        for (tb::TBWidget* c = widget->GetFirstChild(); c != nullptr; c = c->GetNext()) {
            text += '|';
            text += allTexts(c);
        }
        return text;
    }

    // The server time as the menu sees it. Resetting `now` leaves the game without one.
    testing::TestProgressServices clock{installed, 0};
};

// The quests go in as a, b, c and only c is complete, so the panels come out as c, a, b: the claim
// button first, then 3 / 10, then the item.
TEST_F(QuestsMenuTest, CompleteQuestsComeFirstWithAClaimButtonOthersShowTheirProgress) {
    add("quest_a", Quest::kStoryTag, 3, 10, currency(1500));
    add("quest_b", Quest::kStoryTag, 0, 2, item("scanning_probe"));
    add("quest_c", Quest::kStoryTag, 5, 5, currency(1500));
    QuestsMenu* menu = open();
    const auto story = panels(menu, "quests_panel_holder");
    ASSERT_EQ(story.size(), 3u);
    EXPECT_NE(byId(story[0], "btn_claim"), nullptr);
    EXPECT_EQ(textOf(byId(story[0], "btn_claim")), "Claim");
    EXPECT_EQ(textOf(byId(story[1], "txt_progress")), "3 / 10");
    EXPECT_EQ(textOf(byId(story[1], "reward_text")), "x 1,500");
    EXPECT_EQ(textOf(byId(story[2], "reward_text")), "x 1");
}

// Progress and rewards are counts and amounts: grouped as the loaded
// language writes numbers.
TEST_F(QuestsMenuTest, ProgressAndRewardsAreGroupedAsTheLanguageWritesNumbers) {
    const struct {
        const char* file;
        const char* progress;
        const char* reward;
    } cases[] = {
        {"data/gui/language/lng_ru.txt", "3\u00A0187 / 5\u00A0000", "x 2\u00A0431\u00A0971"},
        {"data/gui/language/lng_kr.txt", "3,187 / 5,000", "x 2,431,971"},
        {"data/gui/language/lng_en.txt", "3,187 / 5,000", "x 2,431,971"},
    };
    // One quest serves the three languages; only the menu is made anew, after each language has
    // been loaded. The Russian texts group with a no-break space, so an ordinary space would not
    // match.
    add("quest_a", Quest::kStoryTag, 3187, 5000, currency(2431971));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(grelt::svc().guiManager().loadLanguage(c.file));
        QuestsMenu* menu = open();
        const auto story = panels(menu, "quests_panel_holder");
        ASSERT_EQ(story.size(), 1u);
        EXPECT_EQ(textOf(byId(story[0], "txt_progress")), c.progress);
        EXPECT_EQ(textOf(byId(story[0], "reward_text")), c.reward);
        menu->Die();
        frames(2);
    }
}

// The claimed credits are said as the language says an amount: grouped,
// the word in the form the number asks for.
TEST_F(QuestsMenuTest, TheClaimedCreditsAgreeWithTheirNumber) {
    // Russian needs three forms of the word, for 1, 3 and 5000. English has its singular for 1,
    // and Japanese sets the word directly after the number.
    const struct {
        const char* file;
        std::int64_t amount;
        const char* shown;
    } cases[] = {
        {"data/gui/language/lng_ru.txt", 1, "+ 1 кредит!"},
        {"data/gui/language/lng_ru.txt", 3, "+ 3 кредита!"},
        {"data/gui/language/lng_ru.txt", 5000, "+ 5\u00A0000 кредитов!"},
        {"data/gui/language/lng_en.txt", 1, "+ 1 credit!"},
        {"data/gui/language/lng_ja.txt", 2500, "+ 2,500クレジット!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_TRUE(grelt::svc().guiManager().loadLanguage(c.file));
        // A quest of its own each time: a claimed one stays claimed.
        add(c.shown, Quest::kStoryTag, 5, 5, currency(c.amount));
        QuestsMenu* menu = open();
        const auto story = panels(menu, "quests_panel_holder");
        // The quests claimed in earlier passes are still in the manager, so a single panel also
        // shows that claimed ones are no longer listed.
        ASSERT_EQ(story.size(), 1u);
        tapOn(byId(story[0], "btn_claim"));
        const auto popups = all<DefaultWindow>();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(textOf(byId(popups[0], "txt_item")), c.shown);
        // The popup has to be closed here, or the next pass would find two.
        popups[0]->Close();
        menu->Die();
        frames(2);
    }
}

// A description longer than its column leaves wraps there: the row grows
// to hold its lines, and the reward and the progress stay in their columns,
// whole, as in a row with a short one.
TEST_F(QuestsMenuTest, ALongDescriptionWrapsAndItsRowGrowsToHoldIt) {
    // The menu looks a description up under the quest's id with "_descr" added, so these two
    // strings become the texts of the quests below. Both quests are unfinished and keep their
    // order: the short one is panel 0, the long one panel 1.
    tb::g_tb_lng->SetString(tb::TBID("quest_a_descr"), "Short.");
    tb::g_tb_lng->SetString(tb::TBID("quest_b_descr"),
                            "A description far too long for one line of the narrow column it is given here.");
    add("quest_a", Quest::kStoryTag, 3, 10, currency(1500));
    add("quest_b", Quest::kStoryTag, 3187, 5000, currency(1000));
    QuestsMenu* menu = open();
    const auto story = panels(menu, "quests_panel_holder");
    ASSERT_EQ(story.size(), 2u);
    // A widget's rectangle is relative to its parent, so the parents' offsets are added up to make
    // widgets from different panels comparable.
    const auto inRoot = [](tb::TBWidget* widget) {
        tb::TBRect r = widget->GetRect();
        for (tb::TBWidget* up = widget->GetParent(); up != nullptr; up = up->GetParent()) {
            r.x += up->GetRect().x;
            r.y += up->GetRect().y;
        }
        return r;
    };
    tb::TBWidget* description = byId(story[1], "txt_descr");
    const tb::PreferredSize oneLine = byId(story[0], "txt_descr")->GetPreferredSize();
    EXPECT_GT(description->GetRect().h, oneLine.pref_h) << "more than one line";
    // Asks how tall the text would be at the width it was given with no limit on height. The
    // widget has to be at least that tall for the last line to show.
    EXPECT_GE(description->GetRect().h, description->GetPreferredSize(tb::SizeConstraints(description->GetRect().w,
                                                                                   tb::SizeConstraints::NO_RESTRICTION))
                                           .pref_h)
        << "all its lines";
    const tb::TBRect row = inRoot(story[1]);
    const tb::TBRect text = inRoot(description);
    EXPECT_LE(text.y + text.h, row.y + row.h) << "inside its row";
    // The reward's column and the progress's.
    const auto columns = [&](tb::TBWidget* panel) {
        // The reward's column is reached as the parent of its icon.
        return std::vector<tb::TBRect>{inRoot(byId(panel, "reward_icon")->GetParent()), inRoot(byId(panel, "layout_progress"))};
    };
    // The two rows hold progress texts of quite different length, "3 / 10" and "3,187 / 5,000".
    // Equal positions and widths therefore mean that the columns do not depend on what is in them.
    const auto longColumns = columns(story[1]);
    const auto shortColumns = columns(story[0]);
    for (std::size_t i = 0; i < longColumns.size(); ++i) {
        EXPECT_EQ(longColumns[i].x, shortColumns[i].x) << i;
        EXPECT_EQ(longColumns[i].w, shortColumns[i].w) << i;
        EXPECT_LE(longColumns[i].x + longColumns[i].w, kWidth) << i;
    }
    for (const char* cell : {"reward_text", "txt_progress"}) {
        const tb::TBRect at = inRoot(byId(story[1], cell));
        EXPECT_LE(at.x + at.w, kWidth) << cell;
        // A cell narrower than its preferred width would cut its text.
        EXPECT_GE(at.w, byId(story[1], cell)->GetPreferredSize().pref_w) << cell << " whole";
    }
    EXPECT_LE(text.x + text.w, inRoot(byId(story[1], "reward_icon")).x) << "clear of the reward";
}

// Two complete quests, one paying credits and one an item. The first is claimed and then tapped
// again, and the second is claimed at the end to show that the menu still works after the repeated
// tap.
TEST_F(QuestsMenuTest, AClaimPaysSavesAndReportsOnceAndASecondTapGivesNothing) {
    add("quest_c", Quest::kStoryTag, 5, 5, currency(1500));
    add("quest_d", Quest::kStoryTag, 1, 1, item("scanning_probe"));
    QuestsMenu* menu = open();
    const std::int64_t before = state->getCurrency(CurrencyKind::SOFT).amount;
    tb::TBWidget* claim = nullptr;
    for (tb::TBWidget* panel : panels(menu, "quests_panel_holder")) {
        tb::TBWidget* button = byId(panel, "btn_claim");
        // Both panels have a claim button under the same id; the quest's id in the button's data
        // tells them apart.
        if (button != nullptr && std::string(button->data.GetString()) == "quest_c") claim = button;
    }
    ASSERT_NE(claim, nullptr);
    tb::TBWidgetSafePointer stale(claim);
    tapOn(claim);
    EXPECT_EQ(state->getCurrency(CurrencyKind::SOFT).amount, before + 1500);
    // The count to compare with after the second tap, which must leave it at 2.
    EXPECT_EQ(flow.saves, 2);
    auto popups = all<DefaultWindow>();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(textOf(byId(popups[0], "txt_item")), "+ 1,500 credits!");
    popups[0]->Close();
    frames(2);

    // The button of the claimed quest, tapped again before it went: nothing.
    tb::TBWidgetEvent again(tb::EVENT_TYPE_CLICK);
    // The real button may be gone by now, so another one with the same id and data takes the
    // click. It goes directly to the menu's OnEvent(), so what refuses the second payment has to
    // be the quest's state and not a missing button.
    auto* ghost = new tb::TBButton();
    ghost->SetID(tb::TBID("btn_claim"));
    ghost->data.SetString("quest_c");
    menu->AddChild(ghost);
    again.target = ghost;
    menu->OnEvent(again);
    EXPECT_EQ(state->getCurrency(CurrencyKind::SOFT).amount, before + 1500);
    EXPECT_EQ(flow.saves, 2);
    EXPECT_TRUE(all<DefaultWindow>().empty());

    frames(2);
    // The panels are fetched again after the frames. Only the item's quest can still have a claim
    // button, so one popup is expected.
    for (tb::TBWidget* panel : panels(menu, "quests_panel_holder")) {
        if (tb::TBWidget* button = byId(panel, "btn_claim")) tapOn(button);
    }
    popups = all<DefaultWindow>();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(textOf(byId(popups[0], "txt_item")), "1x " + data.database().getGoodsCatalog()->find(grelt::Id("scanning_probe"))->getName());
}

// The quest stays in the manager throughout and only the time changes. With no server time the
// daily tab shows a text about the connection in place of the quest, and one frame is enough to
// switch either way in a menu that is already open.
TEST_F(QuestsMenuTest, TheDailyTabFollowsTheServerTimeFromOneFrameToTheNext) {
    add("daily_battles", Quest::kDailyTag, 1, 3, currency(100));
    clock.now = 1'700'000'000;
    QuestsMenu* menu = open();
    EXPECT_EQ(panels(menu, "daily_quests_panel_holder").size(), 1u);
    EXPECT_EQ(allTexts(menu).find("connection"), std::string::npos);
    clock.now.reset();
    frame();
    EXPECT_NE(allTexts(byId(menu, "daily_quests_panel_holder")).find("connection"), std::string::npos);
    clock.now = 1'700'000'000;
    frame();
    // This is the only quest there is, so a progress text found anywhere in the menu belongs to
    // it.
    EXPECT_NE(byId(menu, "txt_progress"), nullptr);
}

// A badge points to a complete quest on the tab that is not being looked at. With both kinds
// complete and tab 0 open, only the daily tab is marked; with only the daily quest complete and
// tab 1 open, neither is.
TEST_F(QuestsMenuTest, TheBadgeMarksTheOtherTabWithACompleteQuest) {
    struct Case {
        bool storyDone;
        bool dailyDone;
        int tab;
        bool storyBadge;
        bool dailyBadge;
    };
    const Case cases[] = {
        {false, true, 0, false, true}, {true, true, 0, false, true}, {true, false, 1, true, false},
        {false, true, 1, false, false}, {true, false, 0, false, false},
    };
    // Without a server time the daily tab would have no quests to show.
    clock.now = 1'700'000'000;
    for (const Case& c : cases) {
        state->m_questManager->m_activeQuests.clear();
        // The target is 1, so a progress of 1 or 0 makes the quest complete or not.
        add("quest_s", Quest::kStoryTag, c.storyDone ? 1 : 0, 1, currency(1));
        add("daily_battles", Quest::kDailyTag, c.dailyDone ? 1 : 0, 1, currency(1));
        QuestsMenu* menu = open();
        auto* tabs = tb::TBSafeCast<tb::TBTabContainer>(byId(menu, "tabcontainer"));
        ASSERT_NE(tabs, nullptr);
        // The badges are checked a frame after the change of tab, which gives the menu time to
        // update them.
        tabs->SetValue(c.tab);
        frame();
        tb::TBWidget* bar = tabs->GetTabLayout();
        // Child 0 of the tab bar is the story tab and child 1 the daily one. The icon is searched
        // for inside each tab's button, so a badge on the wrong tab fails both checks.
        EXPECT_EQ(byId(bar->GetChildFromIndex(0), "notif_icon") != nullptr, c.storyBadge) << c.tab << c.storyDone << c.dailyDone;
        EXPECT_EQ(byId(bar->GetChildFromIndex(1), "notif_icon") != nullptr, c.dailyBadge) << c.tab << c.storyDone << c.dailyDone;
        menu->Die();
        frames(2);
    }
}

} // namespace
} // namespace zorva::test
