#pragma once

#include <functional>

#include "tb/TBWidget.h"

namespace zorva {

// The banner that slides in from the left when an elite enemy joins a
// free-hunt match and leaves after 3 s of game time (which stands still
// while the game is paused). Taps pass through it to what lies below.
class FreehuntEliteEnemyWidget : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(FreehuntEliteEnemyWidget, tb::TBWidget);

    // The icon path may be null (the layout's icon stays).
    explicit FreehuntEliteEnemyWidget(const char* iconTexturePath);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;

    bool isClosing() const { return m_closing; }
    float getRemainingSeconds() const { return m_remaining; }

    std::function<void()> onClose;

private:
    void close();

    bool m_closing = false;
    float m_remaining = 3.0f;
};

} // namespace zorva
