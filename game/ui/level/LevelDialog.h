#pragma once

#include "game/ui/common/DefaultWindow.h"
#include "game/ui/level/LevelUi.h"

namespace zorva {

// A modal window over a level: while it is open the HUD is hidden and the
// game held; its death shows the HUD again, calls onClosed with whether
// "btn_complete" closed it and then lets go of its hold on the game. "btn_complete" and
// "btn_cancel" close it; the window's own close controls and Escape close
// it as a cancel. The level interface is reached through its handle, so a
// dialog that outlives the level touches nothing of it.
class LevelDialog : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(LevelDialog, DefaultWindow);

    struct Options {
        const char* layout = nullptr;
        // Taps on the dimmer close the window unless this is cleared.
        bool dimmerCloses = false;
    };

    LevelDialog(LevelUi* ui, const Options& options);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    bool isCompleted() const { return m_completed; }

protected:
    virtual void onClosed(bool completed) = 0;
    LevelUi* levelUi() const { return m_ui != nullptr ? *m_ui : nullptr; }

private:
    LevelUi::Handle m_ui;
    GameHold m_hold;
    bool m_completed = false;
};

} // namespace zorva
