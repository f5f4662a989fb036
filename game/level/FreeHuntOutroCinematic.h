#pragma once

#include <memory>

#include "game/app/ScreenFade.h"
#include "game/level/MissionCinematic.h"

namespace Sqrat {
class Object;
}

namespace zorva {

// The close of a free hunt: the game pauses under the match's results
// panel (the table's "score", "killsCount", "assists" and "deaths"); once
// the player continues, the game runs again and the screen fades to black
// in 1 s, after which the outro completes. While paused the level does not
// update it, so it waits for the player. The panel belongs to the
// interface, not to the outro. The fade is made in the world it is given,
// which outlives the outro.
class FreeHuntOutroCinematic : public MissionCinematic {
public:
    FreeHuntOutroCinematic(grelt::World& world, const Sqrat::Object& table);
    ~FreeHuntOutroCinematic() override;

    void update(float dt) override;
    bool isCompleted() const override { return m_completed; }

private:
    std::unique_ptr<utils::ScreenFade> m_fade;
    bool m_completed = false;
    // The panel's callback may outlive the outro (it keeps the panel until
    // the player presses on); it reaches the outro only while this lives.
    std::shared_ptr<FreeHuntOutroCinematic*> m_self;
};

} // namespace zorva
