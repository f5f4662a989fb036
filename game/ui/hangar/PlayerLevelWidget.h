#pragma once

#include <memory>

#include "tb/TBLayout.h"

namespace zorva {

class HangarTopHudCommon;
class ProgressStripe;

// The level badge of the hangar and galaxy-map HUDs: "LVL n" and a stripe
// filled by the progress towards the next level (none at the top level).
// A tap asks the HUD it lies in for the player's statistics.
class PlayerLevelWidget : public tb::TBLayout {
public:
    // The HUD holds the widget, so it outlives it.
    explicit PlayerLevelWidget(HangarTopHudCommon& hud);
    ~PlayerLevelWidget() override;

    void updateLevelText();
    // The stripe's share of the width it was laid out with.
    void updateProgress();
    bool OnEvent(const tb::TBWidgetEvent& ev) override;

    // Experience towards the next level as a fraction in 0..1.
    static float levelFraction(std::int32_t experience, std::int32_t thisLevelAt,
                               std::int32_t nextLevelAt);

private:
    HangarTopHudCommon& m_hud;
    std::unique_ptr<ProgressStripe> progressStripe;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zorva
