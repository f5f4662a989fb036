#include "game/level/LevelTutorialStages.h"

#include "game/app/GameHold.h"
#include "game/app/GameServices.h"
#include "game/level/GamepadTutorialOverlay.h"
#include "game/online/PlatformServices.h"
#include "game/state/GameState.h"
#include "game/state/PlayerProgressState.h"
#include "game/ui/common/Dimmer.h"
#include "game/ui/common/HudNotification.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/SpeedControlTutorialAnimation.h"
#include "game/ui/common/TutorialStages.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/level/LevelUi.h"

namespace zorva {

namespace {

// The HUD notification's place under the level's health bar.
constexpr int kUnderHealthBar = 3;

bool padOrTv() { return ui::hasGameControllers() || platform::isTvDevice(); }

void showFirstAction() {
    if (padOrTv()) {
        GameState* state = services().gameState;
        PlayerProgressState* flags = state != nullptr ? state->m_playerProgressState.get() : nullptr;
        const bool shown = flags != nullptr && flags->gamepadTutorialActionShown;
        if (!shown) utils::markAsLesson(new GamepadTutorialOverlay(GamepadTutorialOverlay::kLayout, GameHold::take()));
        if (flags != nullptr) flags->gamepadTutorialActionShown = true;
        return;
    }
    std::shared_ptr<GameHold> hold = GameHold::share();
    // The language table holds the words of the controls in use.
    InformationPopup* popup = InformationPopup::createInfoWithKey(tb::TBID("TUTORIAL_INFO_FIRST_ACTION"));
    if (popup == nullptr) return;
    // Only its own button closes it: the lesson is not waved away by a
    // stray tap on the level.
    if (Dimmer* dimmer = popup->getDimmer()) dimmer->closeOnClick = false;
    utils::markAsLesson(popup, std::move(hold));
}

// Where to aim, given the moment the battle HUD first marks a target: the
// bracket is on the screen beside the lesson, under a shade that leaves it
// in sight.
void showAim() {
    std::shared_ptr<GameHold> hold = GameHold::share();
    HudNotification* lesson =
        HudNotification::create(tb::TBID("TUTORIAL_INFO_AIM"), kUnderHealthBar, HudNotification::Hold::YES);
    if (lesson == nullptr) return;
    utils::markAsLesson(lesson, std::move(hold));
}

void showSpeedControl() {
    if (padOrTv()) return;
    std::shared_ptr<GameHold> hold = GameHold::share();
    // The desktop's throttle is the mouse wheel, not a swipe.
    const bool wheel = LevelUi::chooseControlKind() == LevelUi::DESKTOP;
    auto* lesson = new SpeedControlTutorialAnimation(wheel ? SpeedControlTutorialAnimation::kWheelLayout
                                                           : SpeedControlTutorialAnimation::kLayout);
    utils::markAsLesson(lesson, std::move(hold));
}

} // namespace

void showLevelTutorialStage(grelt::Id stage) {
    if (stage == grelt::Id("TUTORIAL_STAGE_FIRST_ACTION")) {
        showFirstAction();
    } else if (stage == grelt::Id("TUTORIAL_STAGE_GAMEPAD_RADAR")) {
        utils::markAsLesson(new GamepadTutorialOverlay(GamepadTutorialOverlay::kRadarLayout, GameHold::take()));
    } else if (stage == grelt::Id("TUTORIAL_STAGE_SPEED_CONTROL")) {
        showSpeedControl();
    } else if (stage == grelt::Id("TUTORIAL_STAGE_AIM")) {
        showAim();
    } else {
        showTutorialStage(stage);
    }
}

} // namespace zorva
