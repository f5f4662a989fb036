#include "game/ui/common/QuitGameWindow.h"

#include "engine/platform/Platform.h"
#include "game/database/LanguageText.h"

namespace zorva {

QuitGameWindow::QuitGameWindow() : InformationPopup(CONFIRMATION) {
    setInfoText(this, translate(tb::TBID("QUIT_GAME_POPUP")).c_str());
    // A phone game never quits itself; a desktop game does, through the
    // shell's normal end of the run.
    onOk = [] { grelt::platform::quitApp(); };
}

} // namespace zorva
