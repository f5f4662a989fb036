#pragma once

#include <vector>

#include "game/ui/common/StoryPanel.h"

namespace zorva {

// The story's introduction, shown by the first battle while the game is
// paused: its lines fade in one after another; a tap, Enter or Escape moves
// it on.
class GameIntro : public StoryPanel {
public:
    TBOBJECT_SUBCLASS(GameIntro, StoryPanel);
    explicit GameIntro(const std::vector<tb::TBID>& texts);

protected:
    bool advancesOn(const tb::TBWidgetEvent& ev) const override;
};

// "narrative_intro_text_1" to "narrative_intro_text_6".
std::vector<tb::TBID> getGameIntroTexts();

} // namespace zorva
