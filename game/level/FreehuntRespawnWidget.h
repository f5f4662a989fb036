#pragma once

#include "tb/TBWidget.h"

namespace zorva {

// The countdown to a lost ship's return: the layout
// "data/gui/gameplay/freehunt_respawn_widget.tb.txt", centred on the
// screen, its "txt_secs_left" showing whole seconds. The GUI tree owns it.
class FreehuntRespawnWidget : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(FreehuntRespawnWidget, tb::TBWidget);

    explicit FreehuntRespawnWidget(float seconds);
    ~FreehuntRespawnWidget() override;

    // The seconds truncated to a whole number.
    void setSecondsLeft(float seconds);
    tb::TBWidget* secondsText() const { return m_secondsLeft.Get(); }

private:
    tb::TBWidgetSafePointer m_secondsLeft;
};

} // namespace zorva
