#pragma once

#include <functional>

#include "engine/core/Id.h"
#include "tb/TBWidget.h"

namespace zorva {

// Tells the player that a mission opened a new solar system: its name and
// its locked-map picture, then, a second later, the prompt to go on. A tap
// or Enter once the prompt shows runs the continue action and closes the
// overlay. A system the solar-system settings do not describe is shown
// without a picture. The GUI root owns it.
class LocationUnlockedOverlay : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(LocationUnlockedOverlay, tb::TBWidget);

    static constexpr const char* kLayout = "data/gui/gameplay/location_unlocked.tb.txt";
    static constexpr float kPromptDelay = 1.0f;

    LocationUnlockedOverlay(grelt::Id location, std::function<void()>&& onContinue);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;

private:
    void showPrompt();

    tb::TBWidget* m_tapToContinue = nullptr;
    std::function<void()> m_onContinue;
};

} // namespace zorva
