#include "shell/linux/IdentifierText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

TEST(IdentifierText, IdentifiersAreFoundWhereverTheTextShowsThem) {
    struct Case {
        std::string text;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases = {
        {"com.zorva.spacecombat.ach_craft_tornado_x: 44%", {"com.zorva.spacecombat.ach_craft_tornado_x"}},
        {"com.zorva.spacecombat", {"com.zorva.spacecombat"}},
        {"ach_craft_tornado_x", {"ach_craft_tornado_x"}},
        {"TUTORIAL_STAGE_SHOP", {"TUTORIAL_STAGE_SHOP"}},
        // Inside a sentence, its quotes and full stop no part of it; glued
        // to the words of a language written without spaces.
        {"Buy \"laser_red\".", {"laser_red"}},
        {"Купите «laser_red».", {"laser_red"}},
        {"com.zorva.spacecombat.freehunt_flamy：3,187", {"com.zorva.spacecombat.freehunt_flamy"}},
        {"ss_flamyを解放せよ。", {"ss_flamy"}},
        {"x 12\u00A0ship_part_avalon", {"ship_part_avalon"}},
        {"goods_ore_iron and goods_ore_crystal", {"goods_ore_iron", "goods_ore_crystal"}},
    };
    for (const Case& c : cases) EXPECT_EQ(identifiersShown(c.text), c.found) << c.text;
}

// What a player is meant to read is never taken for an identifier.
TEST(IdentifierText, WhatOnlyLooksLikeOneIsLeftAlone) {
    for (const std::string text :
         {"3,187 / 5,000", "2\u00A0431\u00A0971", "4.5", "43,5 %", "Version 1.2.3", "v1.2", "12:30", "24.12.2024",
          "e.g. a fighter", "U.S.A.", "Wait...", "Next... then more.", "F11", "#44a59f", "save.dat", "Tornado X",
          "https://zorva.example.com/promo_2024?id=a_b", "www.zorva_games.example", "zorva.example.com",
          "support_team@zorva.example", "/home/player/.local/share/zorva/defaults/k6f72_7765.rec",
          "C:\\Games\\zorva_save", "_", "__init", "a_", "3_000", "Big Planet. Cold."}) {
        EXPECT_TRUE(identifiersShown(text).empty()) << text;
    }
}

} // namespace
} // namespace shell
