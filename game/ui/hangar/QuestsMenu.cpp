/*
 * Builds the story and daily quest lists from the quest manager and turns a click on a claim
 * button into a transaction, a popup and a rebuild. refresh throws the rows away and makes new
 * ones, so no pointer into a row may be kept across it. For each list, fillQuestList sorts the
 * Ids, fillQuestPanel fills the rows, and alignQuestColumns comes last because it measures what
 * they then hold. Events and the return to the app call refresh, while OnProcess polls for a
 * changed tab and for the server time coming or going.
 */
#include "game/ui/hangar/QuestsMenu.h"

#include <algorithm>

#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/GoodsCatalog.h"
#include "game/database/LanguageText.h"
#include "game/online/ServerAccessor.h"
#include "game/state/GameState.h"
#include "game/state/Quest.h"
#include "game/state/QuestManager.h"
#include "game/state/Reward.h"
#include "game/ui/common/DefaultWindow.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBButton.h"
#include "tb/TBEditField.h"
#include "tb/TBImageWidget.h"
#include "tb/TBLayout.h"
#include "tb/TBTabContainer.h"

namespace zorva {

namespace {

// Looked up on each use and not kept. Null means either no game state or a state without a
// manager, and callers must check for it.
QuestManager* questManager() {
    GameState* state = ui::gameState();
    return state != nullptr ? state->m_questManager.get() : nullptr;
}

// A read-only edit field serves as a centred text that may run over several lines and sizes itself
// to its content. The caller owns it until it is added to a parent.
tb::TBEditField* messageField(const char* skin) {
    auto* field = new tb::TBEditField();
    field->SetSkinBg(tb::TBID(skin));
    field->SetMultiline(true);
    field->SetStyling(true);
    field->SetReadOnly(true);
    field->SetTextAlign(tb::TB_TEXT_ALIGN_CENTER);
    field->SetAdaptToContentSize(true);
    return field;
}

tb::TBLayout* messageLayout() {
    auto* layout = new tb::TBLayout(tb::AXIS_Y);
    layout->SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
    tb::LayoutParams params;
    // A limit far above any screen height, so that the layout can take whatever height its holder
    // has to give.
    params.max_h = 1000000;
    layout->SetLayoutParams(params);
    return layout;
}

// The daily tab without quests: the time until the next day's, ticking.
class DailyQuestsTimeWidget : public tb::TBLayout {
public:
    DailyQuestsTimeWidget() : tb::TBLayout(tb::AXIS_Y) {
        SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
        tb::LayoutParams params;
        params.max_h = 1000000;
        SetLayoutParams(params);
        textField = messageField("NormalTextBlackbackPaddingBig");
        AddChild(textField);
        // Sets the first text at once, so the widget does not start out empty. The field must
        // exist by then, as OnProcess reads it unchecked.
        OnProcess();
    }

    // Works the text out anew on each pass. The widget does not rebuild the list when the time
    // runs out: it falls back to the plain message until the menu's next refresh replaces it.
    void OnProcess() override {
        tb::TBLayout::OnProcess();
        const QuestManager* manager = questManager();
        // Without a manager, -1 takes the same branch as a time that has run out: 0 and -1 both
        // give the plain message, while 90 gives that message, an empty line and the remaining
        // time.
        const std::int64_t seconds = manager != nullptr ? manager->getSecondsUntilDailyRefresh() : -1;
        const std::string none = translate(tb::TBID("NO_ACTIVE_QUESTS"));
        const std::string text =
            seconds <= 0 ? none
                         : none + "\n\n" + formatText(translate(tb::TBID("QUESTS_WILL_BE_AVAILABLE")), {utils::formatTimeHMS(seconds)});
        // Set only when it differs, since passes come far more often than the seconds change and
        // each new text has to be laid out again.
        if (text != textField->GetText().CStr()) textField->SetText(text.c_str());
    }

private:
    // Owned by the widget tree once the constructor has added it.
    tb::TBEditField* textField = nullptr;
};

// A quest's row: the first column (title and description) takes the width
// the reward's and the progress's columns leave it, and the row is as tall
// as the description wraps to at that width. Measured at the whole row's
// width, a long description asked for one line and was cut when the row
// wrapped it into its narrower column.
class QuestRow : public tb::TBLayout {
public:
    QuestRow() : tb::TBLayout(tb::AXIS_X) {}

    // Corrects only the heights of the base's answer. With 600 available, a reward column of 100,
    // a progress column of 120 and a spacing of 10, the others take 110 + 130 = 240, so the first
    // column is measured at 360 and the row becomes at least as tall as its text wraps to there.
    tb::PreferredSize OnCalculatePreferredSize(const tb::SizeConstraints& sc) override {
        tb::PreferredSize ps = tb::TBLayout::OnCalculatePreferredSize(sc);
        tb::TBWidget* first = GetFirstChild();
        // Without a width limit there is nothing to wrap to, so the base's size stands.
        if (first == nullptr || sc.available_w == tb::SizeConstraints::NO_RESTRICTION) return ps;
        const tb::SizeConstraints free(tb::SizeConstraints::NO_RESTRICTION, sc.available_h);
        int others = 0;
        for (tb::TBWidget* cell = first->GetNext(); cell != nullptr; cell = cell->GetNext()) {
            // A cell that is gone takes up neither width nor spacing.
            if (cell->GetVisibility() == tb::WIDGET_VISIBILITY_GONE) continue;
            others += cell->GetPreferredSize(free).pref_w + GetSpacing();
        }
        // Where the other columns need more than there is, the rest is 0 and not a negative width.
        const int left = std::max(0, sc.available_w - others);
        const tb::PreferredSize column = first->GetPreferredSize(tb::SizeConstraints(left, sc.available_h));
        ps.pref_h = std::max(ps.pref_h, column.pref_h);
        // The minimum rises too, so that a parent short of room cannot squeeze the row below its
        // wrapped text; the maximum follows to stay no smaller than the preferred height.
        ps.min_h = std::max(ps.min_h, column.pref_h);
        ps.max_h = std::max(ps.max_h, ps.pref_h);
        return ps;
    }
};

// What a claim paid; any button closes it.
class QuestClaimPopup : public DefaultWindow {
public:
    bool OnEvent(const tb::TBWidgetEvent& ev) override {
        // The cast gives null for a missing target as well as for a widget that is not a button,
        // so both go on to the base.
        if (ev.type == tb::EVENT_TYPE_CLICK && tb::TBSafeCast<tb::TBButton>(ev.target) != nullptr) {
            Close();
            return true;
        }
        return DefaultWindow::OnEvent(ev);
    }
};

// Null when the database, its catalogue or the item itself is not there; callers then do without
// the goods' icon.
const ShopItemInfo* goodsOf(grelt::Id item) {
    const GameDatabase* database = ui::database();
    const GoodsCatalog* goods = database != nullptr ? database->getGoodsCatalog() : nullptr;
    return goods != nullptr ? goods->find(item) : nullptr;
}

} // namespace

QuestsMenu::QuestsMenu() {
    ui::loadLayout(this, "data/gui/hangar/quests_menu.tb.txt");
    // Found before refresh, which needs the tabs to place the notification icons. shownTab starts
    // at the current value so that the first OnProcess sees no change.
    tabs = tb::TBSafeCast<tb::TBTabContainer>(GetWidgetByID(tb::TBID("tabcontainer")));
    shownTab = tabs != nullptr ? tabs->GetValue() : 0;
    SetID(tb::TBID("wnd_quests"));
    refresh();
    // Registered only after the first refresh, when the widgets that the callbacks rebuild are in
    // place.
    simpleEventSubscription = ui::subscribe(this, &QuestsMenu::onSimpleEvent);
    if (GameFlow* flow = services().flow) flow->addLifecycleListener(this);
}

// Both registrations lead back to this window, so they must end before it is gone; a later
// callback would reach a deleted object.
QuestsMenu::~QuestsMenu() {
    if (GameFlow* flow = services().flow) flow->removeLifecycleListener(this);
    simpleEventSubscription = {};
}

void QuestsMenu::refresh() {
    refreshStoryQuests();
    refreshDailyQuests();
    refreshTabNotifications();
}

void QuestsMenu::onSimpleEvent(const events::SimpleEvent& event) {
    if (event.id == events::simple_event::DAILY_QUESTS_RENEWED || event.id == events::simple_event::QUEST_PROGRESS) {
        refresh();
    }
}

// Without a manager the empty list leads to the message that there are no active quests.
void QuestsMenu::refreshStoryQuests() {
    const QuestManager* manager = questManager();
    fillQuestList("quests_panel_holder",
                  manager != nullptr ? manager->getActiveQuestIdsByTag(Quest::kStoryTag) : std::vector<std::string>());
}

// dailyListShown records whether the tab was built with the server time known. OnProcess compares
// it with the present state, so every path has to set it: a path that left it stale would have the
// whole menu rebuilt on each pass.
void QuestsMenu::refreshDailyQuests() {
    const QuestManager* manager = questManager();
    if (manager == nullptr || !manager->isServerTimeKnown()) {
        showListMessage("daily_quests_panel_holder", translate(tb::TBID("CHECK_CONNECTION")));
        dailyListShown = false;
        return;
    }
    std::vector<std::string> ids = manager->getActiveQuestIdsByTag(Quest::kDailyTag);
    if (ids.empty()) {
        if (tb::TBWidget* holder = GetWidgetByID(tb::TBID("daily_quests_panel_holder"))) {
            utils::deleteAllChildren(holder);
            holder->AddChild(new DailyQuestsTimeWidget());
        }
    } else {
        fillQuestList("daily_quests_panel_holder", std::move(ids));
    }
    dailyListShown = true;
}

// Marks only the tab the player is not looking at. With the story tab (0) open, a completed daily
// quest puts the icon on the second button; with another tab open, a completed story quest puts it
// on the first.
void QuestsMenu::refreshTabNotifications() {
    if (tabs == nullptr || tabs->GetTabLayout() == nullptr) return;
    tb::TBWidget* story = tabs->GetTabLayout()->GetChildFromIndex(0);
    tb::TBWidget* daily = tabs->GetTabLayout()->GetChildFromIndex(1);
    for (tb::TBWidget* button : {story, daily}) {
        if (button == nullptr) continue;
        // Clears every icon before one is added, or repeated refreshes would pile them up. The
        // search may find it below a nested widget, hence the removal through its own parent; a
        // removed child is no longer owned by the tree and has to be deleted here.
        while (tb::TBWidget* badge = button->GetWidgetByID(tb::TBID("notif_icon"))) {
            badge->GetParent()->RemoveChild(badge);
            delete badge;
        }
    }
    const QuestManager* manager = questManager();
    if (manager == nullptr) return;
    if (tabs->GetValue() != 0) {
        if (story != nullptr && manager->hasCompletedQuestWithTag(Quest::kStoryTag)) utils::addNotificationIcon(story);
    } else if (daily != nullptr && manager->hasCompletedQuestWithTag(Quest::kDailyTag)) {
        utils::addNotificationIcon(daily);
    }
}

// Replaces whatever the holder shows. The holder is checked before anything is created, so a
// layout without it leaves no widget behind without an owner.
void QuestsMenu::showListMessage(const char* holderId, const std::string& text) {
    tb::TBWidget* holder = GetWidgetByID(tb::TBID(holderId));
    if (holder == nullptr) return;
    utils::deleteAllChildren(holder);
    tb::TBLayout* layout = messageLayout();
    tb::TBEditField* field = messageField("");
    field->SetText(text.c_str());
    layout->AddChild(field);
    holder->AddChild(layout);
}

// Takes the Ids by value because it sorts them in place. The previous rows are deleted here,
// together with their claim buttons.
void QuestsMenu::fillQuestList(const char* holderId, std::vector<std::string> ids) {
    if (ids.empty()) {
        showListMessage(holderId, translate(tb::TBID("NO_ACTIVE_QUESTS")));
        return;
    }
    tb::TBWidget* holder = GetWidgetByID(tb::TBID(holderId));
    if (holder == nullptr) return;
    utils::deleteAllChildren(holder);
    const QuestManager* manager = questManager();
    // Complete quests first; the Id orders the rest, so the list does not
    // shuffle between rebuilds.
    const auto complete = [manager](const std::string& id) {
        // A quest the manager does not find counts as incomplete and sorts among the rest.
        const Quest* quest = manager != nullptr ? manager->findQuest(id) : nullptr;
        return quest != nullptr && quest->isComplete();
    };
    // With "b" complete and "a" and "c" not, the order is b, a, c. Equal Ids compare false both
    // ways, as the sort requires.
    std::stable_sort(ids.begin(), ids.end(), [&complete](const std::string& a, const std::string& b) {
        const bool ca = complete(a);
        const bool cb = complete(b);
        if (ca != cb) return ca;
        return a < b;
    });
    for (const std::string& id : ids) {
        // A row as wide as the list, its first column taking what the
        // reward's and the progress's leave.
        auto* panel = new QuestRow();
        panel->SetGravity(tb::WIDGET_GRAVITY_LEFT_RIGHT);
        panel->SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_GRAVITY);
        ui::loadLayout(panel, "data/gui/hangar/quest_panel.tb.txt");
        holder->AddChild(panel);
        // For an Id without a quest the row stays as its layout file made it.
        if (const Quest* quest = manager != nullptr ? manager->findQuest(id) : nullptr) fillQuestPanel(panel, *quest);
    }
    // Only now do all rows have their final content, so the widest cell can be found.
    alignQuestColumns(holder);
}

void QuestsMenu::alignQuestColumns(tb::TBWidget* holder) {
    // The reward's and the progress's columns: each as wide as its widest
    // content in any row (never narrower than the layout's own width), the
    // same in every row. A fixed width cut a long count ("x 1,000",
    // "3187 / 5000") where the list, which scrolls only down, never shows
    // the rest; widths of their own would leave the columns ragged.
    const auto column = [](tb::TBWidget* row, int index) -> tb::TBWidget* {
        return row->GetChildFromIndex(index);
    };
    // Column 0, the title and description, is left out: it takes the width that these two leave.
    for (const int index : {1, 2}) {
        int widest = 0;
        for (tb::TBWidget* row = holder->GetFirstChild(); row != nullptr; row = row->GetNext()) {
            tb::TBWidget* cell = column(row, index);
            if (cell == nullptr) continue;
            // Starts from the cell's present parameters, so that its heights and minimum width
            // survive the change.
            tb::LayoutParams free = cell->GetLayoutParams() != nullptr ? *cell->GetLayoutParams() : tb::LayoutParams();
            // The rows are new at each call, so this is still the layout file's minimum. Run twice
            // on the same rows, it would read the width forced by the first run, and the column
            // could no longer shrink.
            const int least = free.min_w;
            // Its content's own width, before any width was forced on it.
            free.max_w = tb::LayoutParams::UNSPECIFIED;
            free.pref_w = tb::LayoutParams::UNSPECIFIED;
            // Has to come before measuring, because the preferred size is held within the widget's
            // layout parameters.
            cell->SetLayoutParams(free);
            // With a minimum of 80 and contents of 70, 130 and 95, the column becomes 130; with
            // contents of 70 and 60 it stays at 80.
            widest = std::max({widest, least, cell->GetPreferredSize().pref_w});
        }
        for (tb::TBWidget* row = holder->GetFirstChild(); row != nullptr; row = row->GetNext()) {
            tb::TBWidget* cell = column(row, index);
            if (cell == nullptr) continue;
            // Not null here: the first pass gave parameters to every cell that exists.
            tb::LayoutParams fixed = *cell->GetLayoutParams();
            // With all three equal, the row's layout can neither shrink nor stretch the column.
            fixed.min_w = fixed.max_w = fixed.pref_w = widest;
            cell->SetLayoutParams(fixed);
        }
    }
}

// Fills one freshly loaded row. Widgets the layout lacks are skipped, and a reward that is neither
// an item nor currency leaves the icon and text as laid out.
void QuestsMenu::fillQuestPanel(tb::TBWidget* panel, const Quest& quest) {
    if (tb::TBWidget* title = panel->GetWidgetByID(tb::TBID("txt_title"))) title->SetText(quest.getTitle().c_str());
    if (tb::TBWidget* description = panel->GetWidgetByID(tb::TBID("txt_descr"))) {
        const std::string own = quest.getDescription();
        // A quest without a description of its own uses the text whose key is made from its Id:
        // "q7" gives "q7_descr".
        description->SetText((own.empty() ? translate(tb::TBID((quest.id + "_descr").c_str())) : own).c_str());
    }
    // The row takes the focus while the quest is in progress. For a complete quest the claim
    // button takes it, and the row gives it up further down, so that there is one stop per row.
    panel->SetIsFocusable(true);
    tb::TBWidget* progress = panel->GetWidgetByID(tb::TBID("layout_progress"));
    if (progress != nullptr) {
        // Only the first child makes way for the count or the button. Removing it ends the tree's
        // ownership, so it is deleted by hand.
        if (tb::TBWidget* placeholder = progress->GetFirstChild()) {
            progress->RemoveChild(placeholder);
            delete placeholder;
        }
        if (!quest.isComplete()) {
            auto* column = new tb::TBLayout(tb::AXIS_Y);
            column->SetSpacing(ui::dp(15));
            auto* label = new tb::TBTextField();
            label->SetText(translate(tb::TBID("PROGRESS")).c_str());
            auto* count = new tb::TBTextField();
            count->SetID(tb::TBID("txt_progress"));
            count->SetSkinBg(tb::TBID("LightYellowText"));
            column->AddChild(label);
            column->AddChild(count);
            progress->AddChild(column);
            // The numbers go in as strings already formatted, in the places that %d marks.
            count->SetText(
                formatText("%d / %d", {formatThousands(quest.getProgress()), formatThousands(quest.getTarget())}).c_str());
        } else {
            auto* button = new tb::TBButton();
            button->SetText(translate(tb::TBID("CLAIM")).c_str());
            button->SetSkinBg(tb::TBID("ButtonHighlightedSmall"));
            button->SetID(tb::TBID("btn_claim"));
            button->SetIsFocusable(true);
            // The button keeps its own copy of the Id, which OnEvent reads back, so it does not
            // depend on how long the quest object lives.
            button->data.SetString(quest.id.c_str(), tb::TBValue::SET_NEW_COPY);
            progress->AddChild(button);
            panel->SetIsFocusable(false);
        }
    }
    tb::TBWidget* icon = panel->GetWidgetByID(tb::TBID("reward_icon"));
    tb::TBWidget* text = panel->GetWidgetByID(tb::TBID("reward_text"));
    if (quest.reward.type == QuestRewardType::ITEM) {
        // The goods' own icon: a generic one would misname the reward.
        const ShopItemInfo* goods = goodsOf(quest.reward.item);
        if (auto* image = tb::TBSafeCast<tb::TBImageWidget>(icon); image != nullptr && goods != nullptr) {
            image->SetImage(goods->getIconTexturePath().c_str());
        }
        if (text != nullptr) text->SetText("x 1");
    } else if (quest.reward.type == QuestRewardType::CURRENCY) {
        // Another kind of currency keeps the layout's icon, but its amount is still shown.
        if (auto* image = tb::TBSafeCast<tb::TBImageWidget>(icon); image != nullptr && quest.reward.currency.kind == CurrencyKind::SOFT) {
            image->SetImage("data/gui/soft_curr_hd.texture");
        }
        if (text != nullptr) text->SetText(("x " + formatThousands(quest.reward.currency.amount)).c_str());
    }
}

// The popup is filled from the reward that the transaction hands back, not from the quest, so it
// tells what was paid. Without a game state the claim counts as not offered.
void QuestsMenu::claim(const std::string& id) {
    GameState* state = ui::gameState();
    QuestReward reward;
    const TransactionOutcome outcome = state != nullptr ? Reward::quest(*state, id, reward) : TransactionOutcome::NotOffered;
    // Given every outcome, before the check for success, so that a claim that failed to save does
    // not pass in silence.
    utils::tellIfNotSaved(outcome);
    if (outcome == TransactionOutcome::Done) {
        auto* popup = new QuestClaimPopup();
        popup->loadLayout("data/gui/hangar/quest_claim_popup.tb.txt");
        auto* icon = tb::TBSafeCast<tb::TBImageWidget>(popup->GetWidgetByID(tb::TBID("icon_currency")));
        tb::TBWidget* item = popup->GetWidgetByID(tb::TBID("txt_item"));
        if (reward.type == QuestRewardType::CURRENCY) {
            if (icon != nullptr) icon->SetImage("data/gui/soft_curr_hd.texture");
            if (item != nullptr) {
                item->SetText(("+ " + utils::creditsText(reward.currency.amount) + "!").c_str());
            }
        } else if (reward.type == QuestRewardType::ITEM) {
            const ShopItemInfo* goods = goodsOf(reward.item);
            if (icon != nullptr && goods != nullptr) icon->SetImage(goods->getIconTexturePath().c_str());
            if (item != nullptr) item->SetText(goods != nullptr ? formatText("1x %s", {goods->getName()}).c_str() : "");
        }
        popup->show();
        GameSounds::playSound("event:/Hangar/bonus_ends");
        logAnalyticsEvent("quest_reward_claimed", {{"quest_id", id}});
    }
    // Runs after a refused claim too, so that the list shows the quests as they now are. It comes
    // last because it deletes the button that was clicked.
    refresh();
}

// Takes only clicks on a claim button; everything else belongs to the base window.
bool QuestsMenu::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type != tb::EVENT_TYPE_CLICK || ev.target == nullptr || ev.target->GetID() != tb::TBID("btn_claim")) {
        return FullScreenWindow::OnEvent(ev);
    }
    // Copied, because claim takes a reference and the string belongs to a button that will not
    // outlive the call. A button without a string gives an empty Id.
    const std::string id = ev.target->data.GetString() != nullptr ? ev.target->data.GetString() : "";
    // The rebuild deletes the button: nothing of it is read after this.
    claim(id);
    return true;
}

// If the menu opens before the server time is known, dailyListShown is false. Once the time
// arrives the two differ, refresh rebuilds the lists and sets the flag, and the next pass finds
// them equal and does nothing.
void QuestsMenu::OnProcess() {
    FullScreenWindow::OnProcess();
    if (tabs != nullptr && tabs->GetValue() != shownTab) {
        shownTab = tabs->GetValue();
        // The lists do not depend on the open tab, so the icons alone are redone.
        refreshTabNotifications();
    }
    const QuestManager* manager = questManager();
    const bool known = manager != nullptr && manager->isServerTimeKnown();
    if (known != dailyListShown) refresh();
}

} // namespace zorva
