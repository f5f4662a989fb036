#pragma once

#include <functional>
#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "game/app/Easing.h"
#include "tb/TBWidgetSafePointer.h"

namespace grelt {
class World;
}

namespace zorva::utils {

// The letter-box bars of cinematics: two black bars, 0.085 of the screen
// high, that slide in from the top and bottom edges in 0.5 s, with a "tap to
// continue" prompt above the bottom bar. With tap-to-continue on, a first
// tap while the bars are shown reveals the prompt and a second one calls the
// on-tap callback. The bars are made in the world given, the prompt in the
// engine's GUI root. Their owner destroys the bars before that world goes.
class CinematicBars {
public:
    explicit CinematicBars(grelt::World& world);
    ~CinematicBars();
    CinematicBars(const CinematicBars&) = delete;
    CinematicBars& operator=(const CinematicBars&) = delete;

    // Both restart the slides from the stored end positions, not from where
    // the bars are: calling one during the other's slide makes the bars jump.
    void show();
    // Also hides the prompt.
    void hide();
    void update(float dt);

    void setTapToContinue(bool enabled) { m_tapToContinue = enabled; }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    bool isShown() const { return m_shown; }

    grelt::Entity getTopBar() const { return m_top.entity; }
    grelt::Entity getBottomBar() const { return m_bottom.entity; }
    // Null once the GUI deleted it.
    tb::TBWidget* getPrompt() const { return m_prompt.Get(); }

private:
    struct Bar {
        grelt::Entity entity;
        glm::vec3 hidden;
        glm::vec3 shown;
        std::unique_ptr<Tween<glm::vec3>> slide;
    };

    void slide(Bar& bar, const glm::vec3& from, const glm::vec3& to);
    void advance(Bar& bar, float dt);

    grelt::World& m_world;
    Bar m_top;
    Bar m_bottom;
    std::function<void()> m_onTap;
    bool m_shown = true;
    bool m_tapToContinue = false;
    tb::TBWidgetSafePointer m_prompt;
};

} // namespace zorva::utils
