/*
 * Turns a tutorial stage into the hint it shows, using two constant tables. showTutorialStage
 * searches the dialogue table first and the notification table second and returns at the first
 * match, so one call opens at most one hint. tutorialHints hands out the notification rows alone,
 * without their pause flag.
 */
#include "game/ui/common/TutorialStages.h"

#include "game/app/GameHold.h"
#include "game/app/GameServices.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/UiHelpers.h"

namespace zorva {

namespace {

// The pauses flag decides two things that must agree: whether a GameHold is taken and which Hold
// value the notification is created with.
struct NotificationStage {
    grelt::Id stage;
    const char* textKey;
    int kind;
    bool pauses;
};

constexpr NotificationStage kNotificationStages[] = {
    {grelt::Id("TUTORIAL_STAGE_INVENTORY"), "TUTORIAL_INFO_FIRST_INVENTORY", 0, false},
    {grelt::Id("TUTORIAL_STAGE_SHOP"), "TUTORIAL_INFO_FIRST_SHOP", 0, false},
    {grelt::Id("TUTORIAL_STAGE_GALAXY_MAP"), "TUTORIAL_INFO_FIRST_GALAXY_MAP", 2, false},
    {grelt::Id("TUTORIAL_STAGE_SOLAR_SYSTEM"), "TUTORIAL_INFO_FIRST_SOLAR_SYSTEM", 1, false},
    {grelt::Id("TUTORIAL_STAGE_GALAXY_MAP_MINING"), "TUTORIAL_INFO_MINING_GALAXY_MAP", 1, false},
    {grelt::Id("TUTORIAL_STAGE_FIRST_LOCATION_UNLOCKED"), "TUTORIAL_INFO_TRAVEL_TO_NEXT_LOCATION", 2, false},
    {grelt::Id("TUTORIAL_STAGE_FIRST_MINING"), "TUTORIAL_INFO_FIRST_MINING", 3, true},
    {grelt::Id("TUTORIAL_STAGE_SHIPS_LIST"), "TUTORIAL_INFO_FIRST_SHIPS_LIST", 0, false},
};

// The stages told by a story dialogue instead.
struct NarrativeStage {
    grelt::Id stage;
    grelt::Id dialogue;
};

constexpr NarrativeStage kNarrativeStages[] = {
    {grelt::Id("TUTORIAL_STAGE_MAP_ENTER_MINING"), grelt::Id("tutorial_first_mining")},
    {grelt::Id("TUTORIAL_STAGE_MAP_ENTER_FREEHUNT"), grelt::Id("tutorial_first_freehunt")},
    {grelt::Id("TUTORIAL_STAGE_MAP_ENTER_EXPLORATION"), grelt::Id("tutorial_first_exploration")},
};

} // namespace

std::vector<TutorialHint> tutorialHints() {
    std::vector<TutorialHint> hints;
    for (const NotificationStage& entry : kNotificationStages) hints.push_back({entry.stage, entry.textKey, entry.kind});
    return hints;
}

void showTutorialStage(grelt::Id stage) {
    for (const NarrativeStage& entry : kNarrativeStages) {
        if (entry.stage != stage) continue;
        // With no narrativeWindow installed nothing opens, and the return below still ends the
        // search, so a dialogue stage does not fall through to the notifications.
        if (const auto& open = services().narrativeWindow) open(entry.dialogue, {});
        return;
    }
    for (const NotificationStage& entry : kNotificationStages) {
        if (entry.stage != stage) continue;
        // A hint that pauses the game holds the screen, and shows it does.
        std::shared_ptr<GameHold> hold = entry.pauses ? GameHold::share() : nullptr;
        HudNotification* notification = HudNotification::create(
            tb::TBID(entry.textKey), entry.kind, entry.pauses ? HudNotification::Hold::YES : HudNotification::Hold::NO);
        // The hold is handed over only when there is a notification to carry it. If create gave
        // null, the local pointer is dropped on return, so a hint that did not appear keeps no
        // share of the pause.
        if (entry.pauses && notification != nullptr) {
            // A hint that holds the level is one of its lessons.
            utils::markAsLesson(notification, std::move(hold));
        }
        return;
    }
}

} // namespace zorva
