#pragma once

#include <glm/vec2.hpp>

#include "engine/core/NonCopyable.h"
#include "tb/TBWidget.h"

namespace zorva {

class LevelUi;
struct PlayerShipControlsState;

// The base of the mission HUDs: the two centre parts beside the crosshair,
// sized to the screen, and the crosshair, which follows the smoothed
// steering inside an ellipse of 0.9 of the area between the parts. The
// level interface calls update once a frame with the controls state it is
// about to hand to the game mode; a HUD may change it.
class LevelHud : public grelt::NonCopyable {
public:
    explicit LevelHud(LevelUi* ui);
    virtual ~LevelHud();

    virtual void setVisible(bool visible) = 0;
    virtual void update(PlayerShipControlsState& state) = 0;
    virtual void setFreeHuntMode() {}
    virtual void setFreeHuntTimerText(const char* text) { (void)text; }

    // The crosshair's screen position (pixels from the top left) for this
    // frame's steering.
    glm::vec2 updateAim(const PlayerShipControlsState& state);
    // 0 while a target is under the crosshair (the crosshair shows it), 1
    // otherwise.
    void setAimState(int state);
    int getAimState() const { return m_aimState; }
    const glm::vec2& getCrosshairPosition() const { return m_crosshair; }
    const glm::vec2& getCrosshairAreaSize() const { return m_areaSize; }
    float getCrosshairRadius() const { return m_crosshairRadius; }

protected:
    LevelUi* ui() const { return m_ui; }
    tb::TBWidget* aimImage() const { return m_aim.Get(); }

private:
    void layoutCenterParts();

    LevelUi* m_ui;
    glm::vec2 m_smoothedSteering{0.0f};
    glm::vec2 m_crosshair{0.0f};
    glm::vec2 m_areaSize{0.0f};
    tb::TBWidgetSafePointer m_aim;
    float m_crosshairRadius = 0.0f;
    int m_aimState = 1;
};

} // namespace zorva
