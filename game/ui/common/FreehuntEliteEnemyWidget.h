#pragma once

#include <functional>

#include "tb/TBWidget.h"

namespace grelt {
class World;
}

namespace zorva {

// The banner that slides in from the left when an elite enemy joins a
// free-hunt match and leaves after 3 s of game time (which stands still
// while the level's world is paused). Taps pass through it to what lies
// below.
class FreehuntEliteEnemyWidget : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(FreehuntEliteEnemyWidget, tb::TBWidget);

    // The icon path may be null (the layout's icon stays). Without a world
    // (or once its owner has said it goes) the banner's time never stands
    // still.
    FreehuntEliteEnemyWidget(const char* iconTexturePath, const grelt::World* world);

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;

    // The world is about to go while the banner may still be up: its owner
    // says so first.
    void forgetWorld() { m_world = nullptr; }

    bool isClosing() const { return m_closing; }
    float getRemainingSeconds() const { return m_remaining; }

    std::function<void()> onClose;

private:
    void close();

    const grelt::World* m_world;
    bool m_closing = false;
    float m_remaining = 3.0f;
};

} // namespace zorva
