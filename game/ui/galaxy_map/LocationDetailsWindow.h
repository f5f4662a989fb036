#pragma once

#include <memory>

#include "tb/TBWidgetSafePointer.h"
#include "tb/TBWindow.h"

namespace zorva {

class MissionDescription;

// The small panel a selected location entrance opens beside itself: a
// picture for the mission's kind, the mission's description and
// "btn_start_mission", an arrow pointing at the entrance and a dimmer behind
// it that closes the panel when the player touches outside. The panel sits
// 70 dp above the entrance, or below it when there is no room above.
// Starting a free hunt asks for its duration first; any other mission plays
// the start sound and is launched at the next engine update with JSON null.
// Its death publishes UiDefaultWindowDied with no window.
class LocationDetailsWindow : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(LocationDetailsWindow, tb::TBWindow);

    // The dimmer: a pointer down on it closes its window.
    class Dimmer : public tb::TBDimmer {
    public:
        TBOBJECT_SUBCLASS(Dimmer, tb::TBDimmer);
        explicit Dimmer(LocationDetailsWindow* window) : m_window(window) {}
        bool OnEvent(const tb::TBWidgetEvent& ev) override;

    private:
        LocationDetailsWindow* m_window;
    };

    // The entrance point in pixels, y counted from the bottom of the screen.
    LocationDetailsWindow(std::shared_ptr<const MissionDescription> mission, float x, float y);
    ~LocationDetailsWindow() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    const std::shared_ptr<const MissionDescription>& getMission() const { return m_mission; }
    bool isBelowEntrance() const { return m_below; }
    // Where it rests once open, in the root's coordinates.
    const tb::TBRect& getPlace() const { return m_place; }

private:
    std::shared_ptr<const MissionDescription> m_mission;
    tb::TBWidgetSafePointer m_dimmer;
    tb::TBRect m_place;
    bool m_below = false;
};

} // namespace zorva
