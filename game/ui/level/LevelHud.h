#pragma once

#include <glm/vec2.hpp>

#include "engine/core/NonCopyable.h"
#include "tb/TBWidget.h"

namespace grelt {
class World;
}

namespace zorva {

class AccelerationAmountIndicator;
class LevelUi;
struct PlayerShipControlsState;

// The base of the mission HUDs: the two centre parts beside the crosshair,
// sized to the screen, and the crosshair, which follows the smoothed
// steering inside an ellipse of 0.9 of the area between the parts. It reads
// and marks the world of the level it is made for, which outlives it. The
// level interface calls update once a frame with the controls state it is
// about to hand to the game mode; a HUD may change it.
class LevelHud : public grelt::NonCopyable {
public:
    LevelHud(grelt::World& world, LevelUi* ui);
    virtual ~LevelHud();

    virtual void setVisible(bool visible) = 0;
    virtual void update(PlayerShipControlsState& state) = 0;
    virtual void setFreeHuntMode() {}
    virtual void setFreeHuntTimerText(const char* text) { (void)text; }
    // Whether the HUD answers a press on the widget though it is no button
    // (a gauge a tap opens); none by default.
    virtual bool takesPressOn(const tb::TBWidget* widget) const {
        (void)widget;
        return false;
    }
    // Writes what the HUD aims at this frame into the state the rules get:
    // here the crosshair's position.
    virtual void fillAim(PlayerShipControlsState& state) const;

    // The crosshair's screen position (pixels from the top left) for this
    // frame's steering.
    glm::vec2 updateAim(const PlayerShipControlsState& state);
    // 0 while a target is under the crosshair (the crosshair shows it), 1
    // otherwise.
    void setAimState(int state);
    // The throttle gauges beside the crosshair, left then right.
    void updateAccelerationIndicators(const PlayerShipControlsState& state);
    AccelerationAmountIndicator* getAccelerationIndicator(bool right) const;
    int getAimState() const { return m_aimState; }
    const glm::vec2& getCrosshairPosition() const { return m_crosshair; }
    const glm::vec2& getCrosshairAreaSize() const { return m_areaSize; }
    float getCrosshairRadius() const { return m_crosshairRadius; }

protected:
    LevelUi* ui() const { return m_ui; }
    grelt::World& world() const { return m_world; }
    // The HUD layout's widget of the id; a missing one is reported in one
    // line, and the piece of the HUD it carries is left out.
    tb::TBWidget* findHudWidget(const char* id) const;
    tb::TBWidget* aimImage() const { return m_aim.Get(); }

private:
    void layoutCenterParts();

    grelt::World& m_world;
    LevelUi* m_ui;
    tb::TBWidgetSafePointer m_leftIndicator;
    tb::TBWidgetSafePointer m_rightIndicator;
    glm::vec2 m_smoothedSteering{0.0f};
    glm::vec2 m_crosshair{0.0f};
    glm::vec2 m_areaSize{0.0f};
    tb::TBWidgetSafePointer m_aim;
    float m_crosshairRadius = 0.0f;
    int m_aimState = 1;
};

} // namespace zorva
