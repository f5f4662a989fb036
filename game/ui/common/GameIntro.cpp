/*
 * Sets StoryPanel up with the intro's layout and the caller's text ids, and decides which events
 * move it on.
 */
#include "game/ui/common/GameIntro.h"

#include <string>

namespace zorva {

namespace {
constexpr int kLineDp = 22;
}

GameIntro::GameIntro(const std::vector<tb::TBID>& texts)
    : StoryPanel("data/gui/gameplay/intro.tb.txt", texts, kLineDp) {
    SetSkinBg(tb::TBID("IntroBack"));
}

bool GameIntro::advancesOn(const tb::TBWidgetEvent& ev) const {
    // Keys count on release, so holding one down does not advance the panel until it is let go.
    return ev.type == tb::EVENT_TYPE_CLICK ||
           (ev.type == tb::EVENT_TYPE_KEY_UP && (ev.special_key == tb::TB_KEY_ENTER || ev.special_key == tb::TB_KEY_ESC));
}

std::vector<tb::TBID> getGameIntroTexts() {
    std::vector<tb::TBID> texts;
    for (int line = 1; line <= 6; ++line) {
        texts.emplace_back("narrative_intro_text_" + std::to_string(line));
    }
    return texts;
}

} // namespace zorva
