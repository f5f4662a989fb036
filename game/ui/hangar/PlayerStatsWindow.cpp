/*
 * Gathers the player's counters into a table, turns each entry into a row widget, and then hands
 * the rows and the marked widgets of the layout to a chain that fades them in with a click sound
 * per step. The rows must be in the list before the fade widgets are collected, since the chain
 * works on the widgets found at that moment. The numbers are read once, while constructing, and do
 * not follow later changes.
 */
#include "game/ui/hangar/PlayerStatsWindow.h"

#include "game/app/GameSounds.h"
#include "game/database/LanguageText.h"
#include "game/state/GameState.h"
#include "game/state/PlayerLevel.h"
#include "game/state/PlayerStats.h"
#include "game/ui/common/FadeAnimationChain.h"
#include "game/ui/common/UiServices.h"
#include "tb/TBAnimation.h"

namespace zorva {

namespace {

// Reads a kill counter; a kind never counted reads 0 and stays absent, so
// looking at the statistics leaves the saved counters as they were.
std::int32_t killsOf(const PlayerStats* stats, const char* kind) {
    if (stats == nullptr) return 0;
    const auto it = stats->m_killsByBreedId.find(kind);
    return it != stats->m_killsByBreedId.end() ? it->second : 0;
}

} // namespace

// One line of the list: a translated label and a number with its thousands separated. The key is
// looked up here, so callers pass the text's id, not the text.
PlayerStatField::PlayerStatField(const tb::TBID& textKey, std::int32_t value) : tb::TBLayout(tb::AXIS_X) {
    SetLayoutDistribution(tb::LAYOUT_DISTRIBUTION_AVAILABLE);
    ui::loadLayout(this, "data/gui/hangar/player_stat_field.tb.txt");
    if (tb::TBWidget* text = GetWidgetByID(tb::TBID("txt_descr"))) text->SetText(translate(textKey).c_str());
    if (tb::TBWidget* number = GetWidgetByID(tb::TBID("txt_value"))) number->SetText(formatThousands(value).c_str());
}

PlayerStatsWindow::PlayerStatsWindow() {
    ui::loadLayout(this, "data/gui/hangar/player_stats.tb.txt");
    const GameState* state = ui::gameState();
    const PlayerStats* stats = state != nullptr ? state->m_stats.get() : nullptr;
    // The order of this table is the order of the rows on screen and also of their fading. Without
    // statistics the kill and ore rows show 0 rather than being left out, so the list has the same
    // length for every player.
    const struct {
        const char* key;
        std::int32_t value;
    } rows[] = {
        {"STAT_DRONE_KILLS", killsOf(stats, "drones")},
        {"STAT_FIGHTER_KILLS", killsOf(stats, "fighters")},
        {"STAT_TRANSPORT_KILLS", killsOf(stats, "transports")},
        {"STAT_MEDIUM_KILLS", killsOf(stats, "medium_ships")},
        {"STAT_CAPITAL_SHIP_KILLS", killsOf(stats, "capital")},
        {"STAT_BOSS_KILLS", killsOf(stats, "boss")},
        {"STAT_UNLOCKED_LOCATIONS", state != nullptr ? static_cast<std::int32_t>(state->m_unlockedSolarSystems.size()) : 0},
        {"STAT_ORE_MINED", stats != nullptr ? stats->m_oreMined : 0},
    };
    tb::TBWidget* list = GetWidgetByID(tb::TBID("layout_stats_1"));
    if (list != nullptr) {
        for (const auto& row : rows) list->AddChild(new PlayerStatField(tb::TBID(row.key), row.value));
    }
    if (state != nullptr && state->m_level != nullptr) {
        if (tb::TBWidget* level = GetWidgetByID(tb::TBID("txt_level"))) {
            level->SetText(
                formatText("%s %d", {translate(tb::TBID("LEVEL")), std::to_string(state->m_level->getLevel())}).c_str());
        }
        // Named as a rank: beside a quest that names the rank of a level to
        // come, a bare title would read as the next promotion.
        if (tb::TBWidget* rank = GetWidgetByID(tb::TBID("txt_rank"))) {
            // The translated text is itself the pattern and the rank's name is put into it, so
            // each language decides where the name stands.
            rank->SetText(formatText(translate(tb::TBID("PLAYER_RANK")), {state->m_level->getRankName()}).c_str());
        }
    }
    std::vector<tb::TBWidget*> fading;
    // Marked widgets come first in the chain and the statistics rows after them. The rows are
    // added by hand because this code gives them no mark.
    collectFadeWidgets(this, fading);
    if (list != nullptr) {
        for (tb::TBWidget* row = list->GetFirstChild(); row != nullptr; row = row->GetNext()) fading.push_back(row);
    }
    fadeChain = std::make_unique<FadeAnimationChain>(fading, tb::ANIMATION_CURVE_SPEED_UP, 100.0);
    fadeChain->onStep = [] { GameSounds::playSound("event:/CommonSounds/click_1"); };
}

// Defined here, where FadeAnimationChain is a complete type, as deleting the chain requires.
PlayerStatsWindow::~PlayerStatsWindow() = default;

// Walks the whole tree below root, a parent before its children and siblings in order, so the fade
// follows the layout from top to bottom. The root itself is not examined.
void PlayerStatsWindow::collectFadeWidgets(tb::TBWidget* root, std::vector<tb::TBWidget*>& widgets) {
    for (tb::TBWidget* child = root->GetFirstChild(); child != nullptr; child = child->GetNext()) {
        // The type is tested before the text is read, because TBValue::GetString turns a stored
        // number into a string in place.
        if (child->data.GetType() == tb::TBValue::TYPE_STRING && tb::TBStr(child->data.GetString()).Equals("fade_anim")) {
            widgets.push_back(child);
        }
        collectFadeWidgets(child, widgets);
    }
}

} // namespace zorva
