#include "game/level/FreehuntRespawnWidget.h"

#include <string>

#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"

namespace zorva {

FreehuntRespawnWidget::FreehuntRespawnWidget(float seconds) {
    ui::loadLayout(this, "data/gui/gameplay/freehunt_respawn_widget.tb.txt");
    if (tb::TBWidget* root = ui::guiRoot()) {
        root->AddChild(this);
        root->OnInflateChild(this);
        const tb::TBRect& area = root->GetRect();
        const tb::TBRect& own = GetRect();
        SetRect(tb::TBRect(area.x + (area.w - own.w) / 2, area.y + (area.h - own.h) / 2, own.w, own.h));
    }
    // The layout was read into the widget before it had a size: it gets its
    // place in it now, or it would keep an empty one and show nothing.
    utils::layOutChildren(this);
    m_secondsLeft.Set(GetWidgetByID(tb::TBID("txt_secs_left")));
    setSecondsLeft(seconds);
}

FreehuntRespawnWidget::~FreehuntRespawnWidget() = default;

void FreehuntRespawnWidget::setSecondsLeft(float seconds) {
    if (m_secondsLeft.Get() != nullptr) {
        m_secondsLeft->SetText(std::to_string(static_cast<int>(seconds)).c_str());
    }
}

} // namespace zorva
