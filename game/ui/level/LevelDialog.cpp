#include "game/ui/level/LevelDialog.h"

#include "game/app/GameFlow.h"
#include "game/app/GameServices.h"
#include "game/ui/common/Dimmer.h"

namespace zorva {

namespace {

void pauseLevel(bool paused) {
    if (GameFlow* flow = services().flow) flow->setPaused(paused);
}

} // namespace

LevelDialog::LevelDialog(LevelUi* ui, const Options& options) {
    if (ui != nullptr) m_ui = ui->handle();
    if (ui != nullptr) ui->setUiVisible(false);
    if (options.layout != nullptr) loadLayout(options.layout);
    if (Dimmer* dimmer = getDimmer()) {
        dimmer->SetSkinBg(tb::TBID("PauseMenuDimmer"));
        dimmer->closeOnClick = options.dimmerCloses;
    }
    show();
    pauseLevel(true);
}

bool LevelDialog::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr) {
        if (ev.target->GetID() == tb::TBID("btn_complete")) {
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
    onClosed(m_completed);
    pauseLevel(false);
    DefaultWindow::OnDie();
}

} // namespace zorva
