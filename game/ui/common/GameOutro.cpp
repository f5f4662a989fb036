/*
 * Sets StoryPanel up with the outro's layout and its own text ids, numbered from 1 to 6, and
 * narrows the keys that move it on to Enter, counted on release.
 */
#include "game/ui/common/GameOutro.h"

#include <string>
#include <vector>

namespace zorva {

namespace {

std::vector<tb::TBID> outroTexts() {
    std::vector<tb::TBID> texts;
    for (int line = 1; line <= 6; ++line) {
        texts.emplace_back("game_outro_" + std::to_string(line));
    }
    return texts;
}

} // namespace

GameOutro::GameOutro() : StoryPanel("data/gui/gameplay/outro.tb.txt", outroTexts(), 0) {}

bool GameOutro::advancesOn(const tb::TBWidgetEvent& ev) const {
    return ev.type == tb::EVENT_TYPE_CLICK || (ev.type == tb::EVENT_TYPE_KEY_UP && ev.special_key == tb::TB_KEY_ENTER);
}

} // namespace zorva
