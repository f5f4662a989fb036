#pragma once

#include "game/ui/common/InformationPopup.h"

namespace zorva {

// "Quit the game?" over the main menu. Its OK ends the program the way
// closing the window does (the game saves as it terminates); cancel, Escape
// or a tap beside it only closes it.
class QuitGameWindow : public InformationPopup {
public:
    TBOBJECT_SUBCLASS(QuitGameWindow, InformationPopup);
    QuitGameWindow();
};

} // namespace zorva
