#pragma once

#include <string>
#include <vector>

#include "game/app/EventBus.h"
#include "game/app/Events.h"
#include "game/app/GameFlow.h"
#include "game/ui/hangar/FullScreenWindow.h"

namespace tb {
class TBTabContainer;
}

namespace zorva {

class Quest;

// The player's active quests on two tabs, the story's and the day's; each
// a panel with its title, description, reward and its progress or a
// "CLAIM" button, complete quests first. Without the server time the daily
// tab asks to check the connection; with it and no daily quest left, it
// counts down to the next day's. The lists are rebuilt whole: on a quest's
// progress, the daily renewal, every claim, the return from the background,
// and when the server time is gained or lost.
class QuestsMenu : public FullScreenWindow, public IAppLifecycleListener {
public:
    TBOBJECT_SUBCLASS(QuestsMenu, FullScreenWindow);

    QuestsMenu();
    ~QuestsMenu() override;

    void refresh();
    void refreshStoryQuests();
    void refreshDailyQuests();
    void refreshTabNotifications();

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;
    void onAppPaused() override {}
    void onAppResumed() override { refresh(); }

private:
    void onSimpleEvent(const events::SimpleEvent& event);
    void fillQuestList(const char* holderId, std::vector<std::string> ids);
    void fillQuestPanel(tb::TBWidget* panel, const Quest& quest);
    // Gives the rows' reward and progress columns one width each, that of
    // the widest, so that they line up and none is cut.
    static void alignQuestColumns(tb::TBWidget* holder);
    void showListMessage(const char* holderId, const std::string& text);
    // A claim that pays saves the game and is reported; one that does not
    // changes nothing.
    void claim(const std::string& id);

    int shownTab = 0;
    tb::TBTabContainer* tabs = nullptr;
    bool dailyListShown = false;
    EventBus::Subscription simpleEventSubscription;
};

} // namespace zorva
