#pragma once

#include <vector>

#include "engine/core/Id.h"
#include "game/state/Tutorial.h"

namespace zorva {

// Shows a tutorial stage's hint on the current GUI: a notification under
// the screen's top bar for the screens' one-time hints; for the first
// mining the game pauses under the notification below the health bar until
// it is closed; entering a location of a new kind opens its story dialogue
// (through services().narrativeWindow). Stages without a hint here show
// nothing. The root installs
// it as services().tutorialStage.
void showTutorialStage(grelt::Id stage);

// A stage whose hint is a notification: the text's language key and the
// notification's kind (HudNotification::create), in the table's order.
struct TutorialHint {
    grelt::Id stage;
    const char* textKey;
    int kind;
};
std::vector<TutorialHint> tutorialHints();

} // namespace zorva
