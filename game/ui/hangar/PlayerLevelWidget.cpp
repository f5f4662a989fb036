/*
 * Builds the badge in two stages: the level text at once, the progress stripe on a later engine
 * step, when its width is known. Both read the level from the game state and do nothing when it is
 * missing. The posted step can outlast the badge, so the two share a flag that the destructor
 * clears.
 */
#include "game/ui/hangar/PlayerLevelWidget.h"

#include <algorithm>

#include "game/database/LanguageText.h"
#include "game/state/GameState.h"
#include "game/state/PlayerLevel.h"
#include "game/ui/common/ProgressStripe.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/hangar/HangarTopHudCommon.h"

namespace zorva {

PlayerLevelWidget::PlayerLevelWidget(HangarTopHudCommon& hud) : tb::TBLayout(tb::AXIS_X), m_hud(hud) {
    SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
    SetSkinBg(tb::TBID("PlayerWidgetBg"));
    // The HUDs' focus moves name the badge by this id.
    SetID(tb::TBID("player_level_stats_info"));
    SetIsFocusable(true);
    ui::loadLayout(this, "data/gui/hangar/player_level_widget.tb.txt");
    updateLevelText();
    const GameState* state = ui::gameState();
    // A missing state or level is treated like the top level, so no stripe is shown. The bar is
    // made invisible, not gone, and keeps its space in the badge.
    const bool maxed = state == nullptr || state->m_level == nullptr || state->m_level->isMaxLevel();
    if (maxed) {
        if (tb::TBWidget* bar = GetWidgetByID(tb::TBID("progress_bar"))) bar->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        return;
    }
    // The stripe's full width is known once the HUD is laid out.
    ui::postToEngine([this, alive = m_alive] {
        // The closure owns its own share of the flag, so this check works even after the badge is
        // deleted; only then is this left untouched.
        if (*alive) updateProgress();
    });
}

PlayerLevelWidget::~PlayerLevelWidget() { *m_alive = false; }

void PlayerLevelWidget::updateLevelText() {
    const GameState* state = ui::gameState();
    tb::TBWidget* text = GetWidgetByID(tb::TBID("txt_curr_level"));
    if (text == nullptr || state == nullptr || state->m_level == nullptr) return;
    text->SetText(formatText("%s %d", {translate(tb::TBID("LVL")), std::to_string(state->m_level->getLevel())}).c_str());
}

float PlayerLevelWidget::levelFraction(std::int32_t experience, std::int32_t thisLevelAt,
                                       std::int32_t nextLevelAt) {
    // Computed in double, so the difference of two large 32-bit values cannot overflow. With
    // levels at 1000 and 3000, 1500 experience gives 500 / 2000 = 0.25, and 900 would give -0.05,
    // which is clamped to 0. A span of zero or less counts as full, which also avoids dividing by
    // zero.
    const double span = static_cast<double>(nextLevelAt) - thisLevelAt;
    if (span <= 0.0) return 1.0f;
    return static_cast<float>(std::clamp((static_cast<double>(experience) - thisLevelAt) / span, 0.0, 1.0));
}

void PlayerLevelWidget::updateProgress() {
    const GameState* state = ui::gameState();
    tb::TBWidget* stripe = GetWidgetByID(tb::TBID("progress_stripe"));
    if (stripe == nullptr || state == nullptr || state->m_level == nullptr) return;
    progressStripe = std::make_unique<ProgressStripe>(stripe);
    const PlayerLevel& level = *state->m_level;
    const std::int32_t l = level.getLevel();
    progressStripe->setProgress(
        levelFraction(level.getExperience(), level.getExperienceForLevel(l), level.getExperienceForLevel(l + 1)));
}

bool PlayerLevelWidget::OnEvent(const tb::TBWidgetEvent& ev) {
    // The target is not checked, so a click on a child that passes up to the badge counts as well.
    if (ev.type == tb::EVENT_TYPE_CLICK) {
        m_hud.showPlayerStatsWindow();
        return true;
    }
    return tb::TBLayout::OnEvent(ev);
}

} // namespace zorva
