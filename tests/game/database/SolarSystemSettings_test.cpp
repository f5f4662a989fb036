/*
 * Parses solar system settings from JSON text and checks the values read, the defaults for absent
 * keys and the errors for bad ones. Keys are optional, so even an empty object gives usable
 * settings, but a key that is present with a wrong type or range throws ConfigError. The message
 * starts with the system's name and follows the path down to the faulty value.
 */
#include "game/database/SolarSystemSettings.h"

#include <gtest/gtest.h>

#include "engine/core/JsonUtils.h"
#include "game/database/ConfigValue.h"

namespace zorva {
namespace {

// The name passed last is the "ss_a" at the start of the expected error messages.
SolarSystemSettings parse(const char* json) {
    return SolarSystemSettings(grelt::JsonUtils::fromString(json), grelt::Id("ss_a"), "ss_a");
}

TEST(SolarSystemSettings, ReadsEveryKey) {
    const SolarSystemSettings s = parse(R"({
        "entrances": {"outpost": {"position": [-40, 25.5]}, "belt": {"position": [1, 2, 99]}},
        "jumpgate": {"pos": [0, -70]}, "replay": {"pos": [-60, -30]}, "skybox": "sky.mesh",
        "skybox_orient": [0, 45, 10], "sun_glow_vfx": "glow.vfx", "hangar_shield_preview": "shield.texture",
        "locked_preview": "locked.texture", "ignored": true})");
    EXPECT_EQ(s.m_id, grelt::Id("ss_a"));
    EXPECT_EQ(s.m_name, "ss_a");
    EXPECT_EQ(s.getEntrancePosition(grelt::Id("outpost")), glm::vec2(-40.0f, 25.5f));
    // Only the first two numbers of a position are used, so the 99 in the third place has no
    // effect.
    EXPECT_EQ(s.getEntrancePosition(grelt::Id("belt")), glm::vec2(1.0f, 2.0f));
    EXPECT_TRUE(s.m_hasJumpgate);
    EXPECT_EQ(s.getJumpgatePosition(), glm::vec2(0.0f, -70.0f));
    EXPECT_EQ(s.m_replayPos, glm::vec2(-60.0f, -30.0f));
    EXPECT_EQ(s.m_skyboxOrient, glm::vec3(0.0f, 45.0f, 10.0f));
    EXPECT_EQ(s.m_sunGlowVfx, grelt::Id("glow.vfx"));
    EXPECT_EQ(s.m_skybox, "sky.mesh");
    EXPECT_EQ(s.m_hangarShieldPreview, "shield.texture");
    EXPECT_EQ(s.m_lockedPreview, "locked.texture");
}

TEST(SolarSystemSettings, AbsentKeysLeaveTheirDefaults) {
    const SolarSystemSettings s = parse(R"({"entrances": {"centre": {}}, "jumpgate": {}, "sun_glow_vfx": ""})");
    EXPECT_TRUE(s.hasEntrance(grelt::Id("centre")));
    EXPECT_EQ(s.getEntrancePosition(grelt::Id("centre")), glm::vec2(0.0f));
    EXPECT_FALSE(s.hasEntrance(grelt::Id("elsewhere")));
    // An unknown entrance gives the same zero position as "centre", which exists without a
    // position. hasEntrance is what tells the two apart.
    EXPECT_EQ(s.getEntrancePosition(grelt::Id("elsewhere")), glm::vec2(0.0f));
    // The empty `jumpgate` object is enough to set the flag; its position stays at zero.
    EXPECT_TRUE(s.m_hasJumpgate);
    EXPECT_EQ(s.getJumpgatePosition(), glm::vec2(0.0f));
    EXPECT_TRUE(s.m_sunGlowVfx.empty());

    const SolarSystemSettings bare = parse("{}");
    EXPECT_FALSE(bare.m_hasJumpgate);
    EXPECT_EQ(bare.m_replayPos, glm::vec2(0.0f));
    EXPECT_TRUE(bare.m_skybox.empty());
}

TEST(SolarSystemSettings, ValuesOfTheWrongTypeOrRangeAreRefusedNamingTheKey) {
    struct Case {
        const char* json;
        const char* says;
    };
    // Messages name array elements by index, counted from 0, and say which type was found. The
    // number 1e300 is valid JSON and fits a double, but the largest float is about 3.4e38, so it
    // is refused and not turned into infinity.
    const Case cases[] = {
        {R"({"entrances": {"a": {"position": ["x", 1]}}})", "ss_a.entrances.a.position[0] is a string, not a number"},
        {R"({"entrances": {"a": 5}})", "ss_a.entrances.a is an integer, not an object with \"position\""},
        {R"({"sun_glow_vfx": 5})", "ss_a.sun_glow_vfx is not a string"},
        {R"({"jumpgate": {"pos": 3}})", "ss_a.jumpgate.pos is an integer, not an array"},
        {R"({"skybox": {}})", "ss_a.skybox is an object, not a string"},
        {R"({"skybox_orient": [0, 1e300, 0]})", "ss_a.skybox_orient[1] is 1e+300, out of the range of a float"},
        {"[1]", "ss_a is an array, not an object with \"entrances\""},
    };
    for (const Case& c : cases) {
        // The whole message is compared, so the exception has to be caught here. Reaching the line
        // after parse means the bad value was let through.
        try {
            parse(c.json);
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const ConfigError& error) {
            EXPECT_STREQ(error.what(), c.says) << c.json;
        }
    }
}

} // namespace
} // namespace zorva
