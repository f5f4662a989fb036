#pragma once

#include "engine/core/Id.h"

namespace zorva {

// Shows a tutorial stage: the level's own lessons here (the first action,
// the pad's radar, the speed control, each as the connected controls call
// for), every other stage as the screens' hints show it
// (showTutorialStage). The root installs it as services().tutorialStage.
void showLevelTutorialStage(grelt::Id stage);

} // namespace zorva
