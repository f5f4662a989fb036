#pragma once

#include "game/ui/common/DefaultWindow.h"

namespace zorva {

// Takes the device's present position as the rest position of tilt
// steering: "btn_ok" shows the modal spinner and starts a calibration whose
// reading, half a second later, is stored in the game state (saved when the
// options window closes); then the spinner goes and the popup closes. The
// reading reaches the popup only while it still exists. Layout
// "data/gui/calibration_popup.tb.txt"; opened with the usual animation.
class AccelerometerCalibrationPopup : public DefaultWindow {
public:
    TBOBJECT_SUBCLASS(AccelerometerCalibrationPopup, DefaultWindow);

    static constexpr const char* kLayout = "data/gui/calibration_popup.tb.txt";

    AccelerometerCalibrationPopup();

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    bool isCalibrating() const { return m_calibrating; }

private:
    bool m_calibrating = false;
};

} // namespace zorva
