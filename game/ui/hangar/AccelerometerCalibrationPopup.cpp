/*
 * Runs one calibration from the popup's OK button and stores the reading through a callback that
 * may arrive after the popup has gone. The m_calibrating flag ties the parts together: it blocks a
 * second start, and it tells OnDie whether a spinner is still up.
 */
#include "game/ui/hangar/AccelerometerCalibrationPopup.h"

#include <glm/vec3.hpp>

#include "game/app/GameServices.h"
#include "game/online/Accelerometer.h"
#include "game/state/GameState.h"
#include "game/ui/common/ModalSpinner.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

AccelerometerCalibrationPopup::AccelerometerCalibrationPopup() {
    loadLayout(kLayout);
    show();
}

bool AccelerometerCalibrationPopup::OnEvent(const tb::TBWidgetEvent& ev) {
    if (ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && !GetIsDying()) {
        if (ev.target->GetID() == tb::TBID("btn_cancel")) {
            Close();
            return true;
        }
        if (ev.target->GetID() == tb::TBID("btn_ok")) {
            Accelerometer* accelerometer = services().accelerometer;
            // The click is consumed even when nothing starts, so a second press during a
            // calibration neither shows another spinner nor begins a second reading.
            if (accelerometer == nullptr || m_calibrating) {
                return true;
            }
            m_calibrating = true;
            utils::showModalSpinner();
            // The callback holds a safe pointer, not this, because the popup can die first.
            // Storing the reading needs the game state alone, so it happens in either case.
            accelerometer->startCalibration([guard = tb::TBWidgetSafePointer(this)](float x, float y, float z) {
                if (GameState* state = ui::gameState()) {
                    state->setTiltCalibration(glm::vec3(x, y, z));
                    state->m_hasEverBeenCalibrated = true;
                }
                utils::hideModalSpinner();
                auto* popup = static_cast<AccelerometerCalibrationPopup*>(guard.Get());
                if (popup != nullptr && !popup->GetIsDying()) {
                    // Cleared before closing: otherwise OnDie would take the calibration as still
                    // running and hide the spinner again.
                    popup->m_calibrating = false;
                    popup->Close();
                }
            });
            return true;
        }
    }
    return DefaultWindow::OnEvent(ev);
}

void AccelerometerCalibrationPopup::OnDie() {
    // Closed while the reading is still to come: the spinner must not
    // outlast the popup that showed it.
    if (m_calibrating) {
        m_calibrating = false;
        utils::hideModalSpinner();
    }
    DefaultWindow::OnDie();
}

} // namespace zorva
