/*
 * Shows the results of a match and fades out once the player goes on. The constructor holds the
 * game and gives the panel a callback; that callback makes the fade and releases the hold. Until
 * then update does nothing, and afterwards it runs the fade and completes the outro.
 */
#include "game/level/FreeHuntOutroCinematic.h"

#include "game/app/GameHold.h"
#include "game/level/CinematicSupport.h"
#include "game/ui/common/FreehuntMatchResults.h"
#include "tb/TBWidget.h"

namespace zorva {

FreeHuntOutroCinematic::FreeHuntOutroCinematic(grelt::World& world, const Sqrat::Object& table)
    : m_self(std::make_shared<FreeHuntOutroCinematic*>(this)) {
    const FreehuntMatchResultParams params{
        cinematic::tableInt32(table, "score"), cinematic::tableInt32(table, "killsCount"),
        cinematic::tableInt32(table, "assists"), cinematic::tableInt32(table, "deaths")};
    // The results hold the game until the player goes on.
    const std::shared_ptr<GameHold> hold = GameHold::share();
    auto* panel = new FreehuntMatchResults(params);
    // The callback carries its own share of the hold and only a weak link to the outro. If the
    // outro is gone, lock gives null and no fade is made, but the hold is still released.
    panel->onContinue = [weak = std::weak_ptr<FreeHuntOutroCinematic*>(m_self), world = &world, hold] {
        if (const std::shared_ptr<FreeHuntOutroCinematic*> self = weak.lock()) {
            (*self)->m_fade = std::make_unique<utils::ScreenFade>(world, &utils::EaseLinear<float>, 0.0f, 1.0f, 1.0f);
        }
        hold->release();
    };
    // The button gets the focus at once, so it can be pressed from the keyboard without being
    // picked first.
    if (tb::TBWidget* next = panel->GetWidgetByID(tb::TBID("tap_to_continue_btn"))) {
        if (next->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
    }
}

FreeHuntOutroCinematic::~FreeHuntOutroCinematic() = default;

void FreeHuntOutroCinematic::update(float dt) {
    if (m_fade == nullptr) return;
    m_fade->update(dt);
    if (m_fade->isFinished()) {
        m_fade.reset();
        m_completed = true;
    }
}

} // namespace zorva
