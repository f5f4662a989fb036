#pragma once

#include <memory>
#include <vector>

#include "game/ui/hangar/FullScreenWindow.h"
#include "tb/TBLayout.h"

namespace zorva {

class FadeAnimationChain;

// One row of the statistics: a text and its value.
class PlayerStatField : public tb::TBLayout {
public:
    PlayerStatField(const tb::TBID& textKey, std::int32_t value);
};

// The player's statistics: level and rank, then eight counters (kills by
// kind, unlocked systems, ore mined). Its parts fade in one after another,
// each with a click.
class PlayerStatsWindow : public FullScreenWindow {
public:
    TBOBJECT_SUBCLASS(PlayerStatsWindow, FullScreenWindow);

    PlayerStatsWindow();
    ~PlayerStatsWindow() override;

    // The widgets under root whose data value is "fade_anim", each before
    // its descendants.
    static void collectFadeWidgets(tb::TBWidget* root, std::vector<tb::TBWidget*>& widgets);

    const FadeAnimationChain* getFadeChain() const { return fadeChain.get(); }

private:
    std::unique_ptr<FadeAnimationChain> fadeChain;
};

} // namespace zorva
