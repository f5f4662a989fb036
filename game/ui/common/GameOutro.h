#pragma once

#include "game/ui/common/StoryPanel.h"

namespace zorva {

// The story's ending, shown by the narrative screen after the last
// dialogue: the same presentation as the intro with its own six lines; a tap
// or Enter moves it on, Escape does not.
class GameOutro : public StoryPanel {
public:
    TBOBJECT_SUBCLASS(GameOutro, StoryPanel);
    GameOutro();

protected:
    bool advancesOn(const tb::TBWidgetEvent& ev) const override;
};

} // namespace zorva
