#pragma once

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// The game-pad help: all of it is in its layout
// ("data/gui/gamepad_help.tb.txt"); "btn_ok" closes it.
class GamepadHelpPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(GamepadHelpPopup, DefaultWindow);

    static constexpr const char* kLayout = "data/gui/gamepad_help.tb.txt";

    GamepadHelpPopup();

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
};

} // namespace zorva
