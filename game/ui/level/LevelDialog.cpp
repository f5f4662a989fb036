/*
 * Ties the hidden HUD and the held game to the life of a window. Button clicks only record the
 * outcome and ask for a close; the result is delivered from OnDie, so each way of closing ends in
 * the same steps.
 */
#include "game/ui/level/LevelDialog.h"

#include "game/ui/common/Dimmer.h"

namespace zorva {

LevelDialog::LevelDialog(LevelUi* ui, const Options& options) {
    if (ui != nullptr) m_ui = ui->handle();
    if (ui != nullptr) ui->setUiVisible(false);
    if (options.layout != nullptr) loadLayout(options.layout);
    if (Dimmer* dimmer = getDimmer()) {
        dimmer->SetSkinBg(tb::TBID("PauseMenuDimmer"));
        dimmer->closeOnClick = options.dimmerCloses;
    }
    show();
    m_hold = GameHold::take();
}

bool LevelDialog::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr) {
        if (ev.target->GetID() == tb::TBID("btn_complete")) {
            // Set before Close, because OnDie hands this flag to onClosed.
            m_completed = true;
            Close();
        } else if (ev.target->GetID() == tb::TBID("btn_cancel")) {
            Close();
        }
    }
    return DefaultWindow::OnEvent(ev);
}

void LevelDialog::OnDie() {
    if (LevelUi* ui = levelUi()) ui->setUiVisible(true);
    // Runs while this window still holds the game, so a subclass can act on the result before the
    // hold is let go.
    onClosed(m_completed);
    m_hold.release();
    DefaultWindow::OnDie();
}

} // namespace zorva
