/*
 * Builds player ships from script tables and checks the values, the per-level lists, the pirate
 * skin and the craft data read from them. The fixture's build runs the script, takes the global
 * `subject` and collects the constructor's warnings. Two kinds of fault are kept apart: a slot
 * that is missing or of the wrong type throws ScriptDataError, while a level key that addresses no
 * level is skipped with a warning. The getters take levels counted from 1, and many also take a
 * skin number, where 1 is the pirate skin and adds its buffs.
 */
#include "game/database/PlayerShipDescription.h"

#include <gtest/gtest.h>

#include "GameDataFixture.h"
#include "game/database/ScriptValue.h"

namespace zorva::testing {
namespace {

// Ships are written as a complete base table with some slots replaced, so
// each case shows only what it is about.
constexpr const char* kShipBase = R"(
function ship(changes) {
    local t = {
        sorting_id = 2, level_required = 3, model = "m.entity", hangar_model = "h.entity",
        preview_icon = "p.png", scale = 1.5, max_speed = 50.0, default_thrust = 10.0,
        mining_thrust = 5.0, weapon_slots = 2, tier = 1, price = zorva.MakeCurrency(900, CurrencyKind.SOFT),
        missiles = 1, cam_position_offset = grelt.vec3(0, 2, 8), mining_tool_position = grelt.vec3(0, 0, -2),
        shields = { [1] = 100, [2] = 150 }, acceleration_restore_time = { [1] = 5.0, [2] = 4.0 },
        acceleration_thrust = { [1] = 20.0, [2] = 24.0, [3] = 28.0 }, acceleration_time = { [1] = 2.0, [2] = 2.5 },
        mining_damage = { [1] = 1.0, [2] = 1.5 }, mining_prob_modifier = { [1] = 0.25 },
        mining_add_resources = { [1] = grelt.vec2(0, 1) }, cargo = { [1] = 10, [2] = 20 }
    };
    foreach (k, v in changes) t[k] <- v;
    return t;
}
)";

class PlayerShipDescriptionTest : public GameDataFixture {
protected:
    // Builds the ship described by the script expression.
    PlayerShipDescription build(const std::string& expression) {
        run(std::string(kShipBase) + "subject <- " + expression + ";");
        return PlayerShipDescription(global("subject"), "subject", [this](const std::string& m) {
            warnings_.push_back(m);
        });
    }
    // Nothing clears this between builds, so a test that counts warnings should build just one
    // ship.
    std::vector<std::string> warnings_;
};

TEST_F(PlayerShipDescriptionTest, ReadsThePlainFieldsAndPoints) {
    const PlayerShipDescription s = build("ship({})");
    EXPECT_EQ(s.m_idText, "subject");
    EXPECT_EQ(s.m_sortingId, 2);
    EXPECT_EQ(s.m_levelRequired, 3);
    EXPECT_FLOAT_EQ(s.m_scale, 1.5f);
    EXPECT_EQ(s.m_price, (GameCurrency{900, CurrencyKind::SOFT}));
    // The script gives the number 1 here, which is read as a truth value.
    EXPECT_TRUE(s.m_missiles);
    // The script's vec3 is widened with w = 1, which makes it a point that a matrix also
    // translates.
    EXPECT_EQ(s.m_camPositionOffset, glm::vec4(0, 2, 8, 1));
    EXPECT_EQ(s.m_miningToolPosition, glm::vec4(0, 0, -2, 1));
    EXPECT_FALSE(s.isCraftable());
    EXPECT_FALSE(s.hasPirateSkin());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(PlayerShipDescriptionTest, PerLevelTablesSizeToTheLargestLevelAndLeaveGapsZero) {
    // A change replaces the whole `shields` table of the base and is not merged with it. The
    // largest key, 4, sets the number of levels, and level 3, which has no entry, reads as 0.
    const PlayerShipDescription s = build("ship({ shields = { [1] = 100, [2] = 150, [4] = 250 } })");
    ASSERT_EQ(s.getUpgradeLevelsCount(ShipUpgrade::ARMOR), 4);
    const float expected[] = {100, 150, 0, 250};
    for (int level = 1; level <= 4; ++level) EXPECT_FLOAT_EQ(s.getShields(level, 0), expected[level - 1]) << level;
    EXPECT_FLOAT_EQ(s.getMaxShields(), 250.0f);
}

TEST_F(PlayerShipDescriptionTest, LevelKeysThatAddressNoLevelAreIgnoredAndReported) {
    // Only key 2 is usable, so there are two levels and level 1 is a gap of 0. The other four keys
    // give one warning each. The key of a billion must be turned away before it can set the length
    // of the list.
    const PlayerShipDescription s =
        build(R"(ship({ cargo = { [0] = 5, [-3] = 6, [2] = 7, [1000000000] = 8, ["x"] = 9 } }))");
    ASSERT_EQ(s.getUpgradeLevelsCount(ShipUpgrade::CARGO), 2);
    EXPECT_EQ(s.getCargo(1, 0), 0u);
    EXPECT_EQ(s.getCargo(2, 0), 7u);
    EXPECT_EQ(warnings_.size(), 4u);
}

TEST_F(PlayerShipDescriptionTest, FractionalLevelKeysAreRefusedNotTruncatedOntoALevel) {
    // Truncated, 2.7 would land on level 2 and replace 150 with 999. The key 3.0 is refused as
    // well although its value is whole; if it counted, there would be three levels.
    const PlayerShipDescription s = build("ship({ shields = { [1] = 100, [2] = 150, [2.7] = 999, [3.0] = 5 } })");
    ASSERT_EQ(s.getUpgradeLevelsCount(ShipUpgrade::ARMOR), 2);
    EXPECT_FLOAT_EQ(s.getShields(2, 0), 150.0f);
    ASSERT_EQ(warnings_.size(), 2u);
    EXPECT_NE(warnings_[0].find("\"shields\" level 2.7 ignored"), std::string::npos) << warnings_[0];
}

TEST_F(PlayerShipDescriptionTest, NullPerLevelSlotGivesNoLevels) {
    // Null stands for a list without levels and is accepted, unlike a plain number, which is
    // refused. The maximum of an empty list is 0.
    const PlayerShipDescription s = build("ship({ mining_damage = null })");
    EXPECT_EQ(s.getUpgradeLevelsCount(ShipUpgrade::MINING), 0);
    EXPECT_FLOAT_EQ(s.getMaxMiningDamage(), 0.0f);
}

TEST_F(PlayerShipDescriptionTest, LevelsOutsideTheListAnswerZero) {
    const PlayerShipDescription s = build("ship({})");
    // These lie below the first level, at 0, just past the two levels of the base table, and far
    // beyond them. Each getter must check both ends before it indexes its list.
    for (int level : {-1, 0, 3, 1 << 30}) {
        EXPECT_FLOAT_EQ(s.getShields(level, 0), 0.0f) << level;
        EXPECT_EQ(s.getCargo(level, 0), 0u) << level;
        EXPECT_EQ(s.getMiningAddResources(level), glm::vec2(0.0f)) << level;
    }
}

TEST_F(PlayerShipDescriptionTest, AccelerationMaximaFollowTheRestoreTimeList) {
    // Three thrust levels but two restore times: the maximum is level 2's.
    const PlayerShipDescription s = build("ship({})");
    // The base gives three thrust levels, the third being 28, but the level count comes from the
    // two restore times, so 28 is never reached as a maximum.
    EXPECT_EQ(s.getUpgradeLevelsCount(ShipUpgrade::ACCELERATION), 2);
    EXPECT_FLOAT_EQ(s.getMaxAccelerationThrust(), 24.0f);
    EXPECT_FLOAT_EQ(s.getMaxAccelerationTime(), 2.5f);
    // A kind that is cast from a plain number such as 7 answers one level and not zero.
    EXPECT_EQ(s.getUpgradeLevelsCount(static_cast<ShipUpgrade>(7)), 1);
}

TEST_F(PlayerShipDescriptionTest, PirateSkinAddsTruncatedBuffsOnlyForSkinOne) {
    // The buffs lose their fraction before they are added: 20.9 counts as 20, so shields at level
    // 2 are 150 + 20 = 170. Thrust at level 1 is 20 + 5 = 25 and cargo at level 2 is 20 + 2 = 22.
    // Skins 0 and 2 get no buff.
    const PlayerShipDescription s = build(R"(ship({
        pirate_model = "pirate_h.entity",
        pirate_skin_recipe = { goods_ore_iron = 30, loot_box_1 = 3 },
        pirate_buffs = { shields = 20.9, acceleration_thrust = 5, cargo = 2 } }))");
    EXPECT_TRUE(s.hasPirateSkin());
    EXPECT_FLOAT_EQ(s.getShields(2, 1), 170.0f);
    EXPECT_FLOAT_EQ(s.getShields(2, 0), 150.0f);
    EXPECT_FLOAT_EQ(s.getAccelerationThrust(1, 1), 25.0f);
    EXPECT_EQ(s.getCargo(2, 1), 22u);
    EXPECT_EQ(s.getCargo(2, 2), 20u);
    EXPECT_EQ(s.getSkinRecipe(1).getItemCount(grelt::Id("goods_ore_iron")), 30);
    // The total adds up the amounts and not the kinds of item: 30 + 3 = 33.
    EXPECT_EQ(s.getSkinRecipe(1).getTotalCount(), 33);
    EXPECT_TRUE(s.getSkinRecipe(0).empty());
}

TEST_F(PlayerShipDescriptionTest, ModelsFallBackToTheNormalLook) {
    struct Case {
        const char* changes;
        int skin;
        const char* model;
        const char* hangarModel;
    };
    // The two pirate models fall back separately. `pirate_model` replaces the hangar model alone,
    // and the model used in the game changes only when `model_pirate_in_game` is given too. Skin 0
    // keeps the normal look whatever the table offers.
    const Case cases[] = {
        {"{}", 1, "m.entity", "h.entity"},
        {R"({ pirate_model = "ph.entity" })", 1, "m.entity", "ph.entity"},
        {R"({ pirate_model = "ph.entity", model_pirate_in_game = "pm.entity" })", 1, "pm.entity", "ph.entity"},
        {R"({ pirate_model = "ph.entity", model_pirate_in_game = "pm.entity" })", 0, "m.entity", "h.entity"},
    };
    for (const Case& c : cases) {
        const PlayerShipDescription s = build(std::string("ship(") + c.changes + ")");
        EXPECT_EQ(s.getModel(c.skin), c.model) << c.changes;
        EXPECT_EQ(s.getHangarModel(c.skin), c.hangarModel) << c.changes;
    }
    // A pirate in-game model alone is no skin.
    EXPECT_FALSE(build(R"(ship({ model_pirate_in_game = "pm.entity" }))").hasPirateSkin());
}

TEST_F(PlayerShipDescriptionTest, CraftDataHoldsTheRecipeAndItsTexts) {
    const PlayerShipDescription s = build(R"(ship({ craft_data = {
        recipe = { ship_part_avalon = 5, goods_ore_crystal = 20.5 },
        craft_window_preview = "preview.texture", craft_description_lng_id = "craft_text" } }))");
    ASSERT_TRUE(s.isCraftable());
    const ShipCraftData& craft = *s.getCraftData();
    EXPECT_EQ(craft.getItemCount(grelt::Id("ship_part_avalon")), 5);
    // Recipe amounts are whole, so 20.5 is cut to 20.
    EXPECT_EQ(craft.getItemCount(grelt::Id("goods_ore_crystal")), 20);
    EXPECT_EQ(craft.previewPath, "preview.texture");
    EXPECT_EQ(craft.descriptionLngId, "craft_text");
}

TEST_F(PlayerShipDescriptionTest, RefusesTablesThatLackWhatTheShipNeeds) {
    const char* broken[] = {
        "ship({ price = 900 })",                                        // not a GameCurrency
        "ship({ cam_position_offset = grelt.vec2(1, 2) })",             // not a vec3
        "ship({ shields = 100 })",                                      // not a per-level table
        "ship({ mining_add_resources = { [1] = 3 } })",                 // values must be vec2
        R"(ship({ pirate_skin_recipe = { loot_box_1 = 1 } }))",         // buffs required with a skin
        R"(ship({ craft_data = { recipe = {}, craft_window_preview = "x" } }))",
        "5",
    };
    for (const char* expression : broken) {
        EXPECT_THROW(build(expression), ScriptDataError) << expression;
    }
    // The delete runs as a statement of its own, because the helper's changes can replace a slot
    // but not take it away.
    run(std::string(kShipBase) + "incomplete <- ship({}); delete incomplete.tier;");
    // The exception is caught by hand since its text matters too: it must name the missing slot.
    // The constructor is called without a warning callback here, which is optional.
    try {
        PlayerShipDescription(global("incomplete"), "incomplete");
        ADD_FAILURE() << "a ship without a tier was built";
    } catch (const ScriptDataError& error) {
        EXPECT_NE(std::string(error.what()).find("tier"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace zorva::testing
