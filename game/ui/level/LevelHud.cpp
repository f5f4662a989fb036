/*
 * Places the two side parts of the HUD around the middle of the screen, gives each a gauge, and
 * turns steering into a crosshair position within the area they span. The layout comes first in
 * the constructor because it sets the area size that updateAim scales by. updateAim keeps its
 * result in m_crosshair, which fillAim copies into the controls state, so fillAim hands over the
 * point of the latest updateAim, or the screen's centre before the first one.
 */
#include "game/ui/level/LevelHud.h"

#include <cmath>
#include <cstdio>

#include "game/app/Easing.h"
#include "game/state/GameState.h"
#include "game/ui/common/UiServices.h"
#include "game/mission/PlayerShipControlsState.h"
#include "game/ui/level/AccelerationAmountIndicator.h"
#include "game/ui/level/LevelUi.h"

namespace zorva {

LevelHud::LevelHud(grelt::World& world, LevelUi* ui) : m_world(world), m_ui(ui) {
    layoutCenterParts();
    m_aim.Set(findHudWidget("aim_image"));
    // Half the image's width, used on both axes below, which centres a square image on the
    // crosshair point.
    m_crosshairRadius = m_aim.Get() != nullptr ? 0.5f * static_cast<float>(m_aim->GetRect().w) : 0.0f;
    m_crosshair = glm::vec2(static_cast<float>(ui::screenWidth()), static_cast<float>(ui::screenHeight())) * 0.5f;
    // The crosshair waits in the middle of the screen until the HUD's first
    // frame moves it: an intro hides the HUD, and the first lesson may pause
    // the game the moment it shows.
    if (tb::TBWidget* aim = m_aim.Get()) {
        const tb::TBRect& r = aim->GetRect();
        const int radius = static_cast<int>(m_crosshairRadius);
        aim->SetRect(
            tb::TBRect(static_cast<int>(m_crosshair.x) - radius, static_cast<int>(m_crosshair.y) - radius, r.w, r.h));
    }
}

LevelHud::~LevelHud() = default;

tb::TBWidget* LevelHud::findHudWidget(const char* id) const {
    tb::TBWidget* hud = m_ui != nullptr ? m_ui->getHudRoot() : nullptr;
    tb::TBWidget* found = hud != nullptr ? hud->GetWidgetByID(tb::TBID(id)) : nullptr;
    // A missing widget is reported only when there is a HUD to search; callers get null either way
    // and must check for it.
    if (found == nullptr && hud != nullptr) {
        std::fprintf(stderr, "zorva: the HUD layout %s has no \"%s\"; the HUD goes without it\n", m_ui->getHudLayout(),
                     id);
    }
    return found;
}

void LevelHud::layoutCenterParts() {
    tb::TBWidget* hud = m_ui != nullptr ? m_ui->getHudRoot() : nullptr;
    if (hud == nullptr) return;
    tb::TBWidget* left = findHudWidget("hud_center_left_part");
    tb::TBWidget* right = findHudWidget("hud_center_right_part");
    const float w = static_cast<float>(ui::screenWidth());
    const float h = static_cast<float>(ui::screenHeight());
    const float b = 0.59f * h;
    auto place = [&](tb::TBWidget* part, bool isLeft) {
        // The height is a divisor below, so a part that has none yet is left where it is.
        if (part == nullptr || part->GetRect().h <= 0) return;
        const tb::TBRect& r = part->GetRect();
        // The part keeps its shape at 0.59 of the screen's height.
        const int c = static_cast<int>(static_cast<float>(r.w) / (static_cast<float>(r.h) / b));
        // The outer edge lies 1.6 part widths from the screen's middle and the inner edge 0.6. On
        // a screen 2000 wide, parts 300 wide span 520 to 820 on the left and 1180 to 1480 on the
        // right.
        const int x = isLeft ? static_cast<int>(w * 0.5f - 1.6f * static_cast<float>(c))
                             : static_cast<int>(w * 0.5f + 1.6f * static_cast<float>(c) - static_cast<float>(c));
        const int y = (static_cast<int>(h) - static_cast<int>(b)) / 2;
        part->SetRect(tb::TBRect(x, y, c, static_cast<int>(b)));
    };
    place(left, true);
    place(right, false);
    for (tb::TBWidget* part : {left, right}) {
        if (part == nullptr) continue;
        auto* gauge = new AccelerationAmountIndicator(part, part == right);
        // The part owns the gauge from here on and deletes it with its other children; the safe
        // pointer set next turns null when that happens.
        part->AddChild(gauge);
        (part == right ? m_rightIndicator : m_leftIndicator).Set(gauge);
    }
    if (left != nullptr && right != nullptr) {
        // From the left part's left edge to the right part's right edge, less a margin: with parts
        // at 520 and 1180, each 300 wide, 960 before the margin. Both parts are needed, so without
        // one of them the area keeps its earlier value.
        m_areaSize = glm::vec2(static_cast<float>(right->GetRect().x - left->GetRect().x + right->GetRect().w -
                                                  ui::dp(18)),
                               static_cast<float>(left->GetRect().h));
        // Where the player aims stays in sight of a hint (a lesson on aiming
        // shows beside the bracket it speaks of); a HUD may mark it.
        if (tb::TBWidget* clear = hud->GetWidgetByID(tb::TBID("hint_keep_clear"))) {
            const tb::TBRect& l = left->GetRect();
            clear->SetRect(tb::TBRect(l.x, l.y, right->GetRect().x + right->GetRect().w - l.x, l.h));
        }
    }
}

void LevelHud::fillAim(PlayerShipControlsState& state) const { state.aimPoint = m_crosshair; }

glm::vec2 LevelHud::updateAim(const PlayerShipControlsState& state) {
    const GameState* settings = ui::gameState();
    const float sensitivity = settings != nullptr ? settings->getSensitivity() : 0.5f;
    const bool invert = settings != nullptr && settings->getInvertVertical();
    // The crosshair follows the steering at 2.45 x (sensitivity + 0.6) a
    // second, the same way at any frame rate.
    const float k = utils::approachShare(2.45f * (sensitivity + 0.6f), ui::gameFrameSeconds());
    m_smoothedSteering += (glm::vec2(state.steerX, state.steerY) - m_smoothedSteering) * k;
    // Full steering on one axis reaches 90% of the way to the area's edge: an area 960 wide lets
    // the crosshair move 432 pixels to either side.
    const glm::vec2 half = 0.5f * 0.9f * m_areaSize;
    glm::vec2 offset = m_smoothedSteering * half;
    // An area with no extent would mean dividing by zero here.
    if (half.x > 0.0f && half.y > 0.0f) {
        const float ex = offset.x / half.x;
        const float ey = offset.y / half.y;
        // Full steering on both axes at once would leave the ellipse, since (1, 1) gives 1 + 1 =
        // 2; such an offset is put back on the rim.
        if (ex * ex + ey * ey > 1.0f) {
            const float a = std::atan2(offset.y, offset.x);
            offset = glm::vec2(half.x * std::cos(a), half.y * std::sin(a));
        }
    }
    const float w = static_cast<float>(ui::screenWidth());
    const float h = static_cast<float>(ui::screenHeight());
    // Screen y grows downward, so positive vertical steering moves the crosshair up unless
    // inverted: on a screen 1000 high, an offset of 100 gives y 400, or 600 when inverted.
    m_crosshair = glm::vec2(offset.x + w * 0.5f, (invert ? offset.y : -offset.y) + h * 0.5f);
    return m_crosshair;
}

void LevelHud::updateAccelerationIndicators(const PlayerShipControlsState& state) {
    for (AccelerationAmountIndicator* gauge : {getAccelerationIndicator(false), getAccelerationIndicator(true)}) {
        if (gauge != nullptr) gauge->update(m_world, state);
    }
}

AccelerationAmountIndicator* LevelHud::getAccelerationIndicator(bool right) const {
    // Null when the part was absent from the layout or the gauge has since been destroyed, so
    // callers check the result.
    return tb::TBSafeCast<AccelerationAmountIndicator>((right ? m_rightIndicator : m_leftIndicator).Get());
}

void LevelHud::setAimState(int state) {
    if (state == m_aimState) return;
    // State 0 shows the aim image as selected and any other state clears that. The new state is
    // recorded even without an image.
    if (m_aim.Get() != nullptr) m_aim->SetState(tb::WIDGET_STATE_SELECTED, state == 0);
    m_aimState = state;
}

} // namespace zorva
