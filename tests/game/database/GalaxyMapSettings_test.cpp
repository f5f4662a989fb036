/*
 * Parses small galaxy map documents and checks the entries, the unlock lists and the errors that
 * come out. The constructor takes the parsed JSON and, if wanted, a function that receives report
 * lines. A doubtful link is merely reported, while a value of the wrong type raises ConfigError
 * with the full key, so the two are tested in different ways.
 */
#include "game/database/GalaxyMapSettings.h"

#include <gtest/gtest.h>

#include "engine/core/JsonUtils.h"
#include "game/database/ConfigValue.h"

namespace zorva {
namespace {

// Passes no report function, so the tests that use it see entries and exceptions but no report
// lines.
GalaxyMapSettings parse(const char* json) { return GalaxyMapSettings(grelt::JsonUtils::fromString(json)); }

using Ids = std::vector<grelt::Id>;

TEST(GalaxyMapSettings, ReadsEntriesInFileOrderWithFloatPositions) {
    struct Case {
        const char* system;
        glm::vec2 position;
        glm::vec2 buttonTranslate;
        Ids unlocks;
    };
    // Positions may be short, null or absent, and the coordinates not given are 0: [0.5] reads as
    // (0.5, 0). A null unlock list counts as an empty one.
    const Case cases[] = {
        {R"({"name": "a", "texture": "t", "position": [0.5]})", {0.5f, 0.0f}, {0.0f, 0.0f}, {}},
        {R"({"name": "a", "texture": "t", "position": [0.25, 0.75], "button_translate": [3, -20]})",
         {0.25f, 0.75f}, {3.0f, -20.0f}, {}},
        {R"({"name": "a", "texture": "t", "position": null, "unlocks": null})", {0.0f, 0.0f}, {0.0f, 0.0f}, {}},
        {R"({"name": "a", "texture": "t", "unlocks": ["b", "c"]})", {0.0f, 0.0f}, {0.0f, 0.0f},
         {grelt::Id("b"), grelt::Id("c")}},
    };
    for (const Case& c : cases) {
        // Wraps one system in the outer document; the temporary string lives until the whole
        // statement ends, so c_str() stays valid during the parse.
        const GalaxyMapSettings settings = parse((std::string(R"({"solar_systems": [)") + c.system + "]}").c_str());
        ASSERT_EQ(settings.entries().size(), 1u) << c.system;
        const GalaxyMapSettings::Entry& entry = settings.entries()[0];
        EXPECT_EQ(entry.name, grelt::Id("a"));
        EXPECT_EQ(entry.texture, grelt::Id("t"));
        EXPECT_EQ(entry.position, c.position) << c.system;
        EXPECT_EQ(entry.buttonTranslate, c.buttonTranslate) << c.system;
        EXPECT_EQ(entry.unlocks, c.unlocks) << c.system;
        // The look-up by name must agree with the entry itself, since here the entry is the sole
        // one of its name.
        EXPECT_EQ(settings.getUnlocks(grelt::Id("a")), c.unlocks) << c.system;
    }
}

TEST(GalaxyMapSettings, UnlocksComeFromTheFirstEntryOfThatName) {
    const GalaxyMapSettings settings = parse(R"({"solar_systems": [
        {"name": "x", "texture": "t"},
        {"name": "a", "texture": "t", "unlocks": ["b"]},
        {"name": "a", "texture": "t", "unlocks": ["c"]}]})");
    // Both entries called "a" are kept in the list; the repeat affects just the look-up, which
    // answers ["b"] and neither ["c"] nor both joined.
    ASSERT_EQ(settings.entries().size(), 3u);
    EXPECT_EQ(settings.entries()[0].name, grelt::Id("x"));
    EXPECT_EQ(settings.getUnlocks(grelt::Id("a")), Ids{grelt::Id("b")});
    // An entry without unlocks and a name without an entry give the same empty list, so callers
    // cannot tell them apart by this.
    EXPECT_TRUE(settings.getUnlocks(grelt::Id("x")).empty());
    EXPECT_TRUE(settings.getUnlocks(grelt::Id("nowhere")).empty());
}

TEST(GalaxyMapSettings, AnUnlockWithoutAnEntryIsReportedOnceAndStillListed) {
    std::vector<std::string> reports;
    const GalaxyMapSettings settings(grelt::JsonUtils::fromString(R"({"solar_systems": [
        {"name": "a", "texture": "t", "unlocks": ["b", "ghost"]},
        {"name": "b", "texture": "t", "unlocks": ["ghost", "a"]}]})"),
                                     [&](const std::string& line) { reports.push_back(line); });
    EXPECT_EQ(settings.getUnlocks(grelt::Id("a")), (Ids{grelt::Id("b"), grelt::Id("ghost")}));
    // "ghost" is unlocked by both "a" and "b" but gives one line, naming "a", the first to ask for
    // it. "b" gives none although its entry comes after the unlock, so entries are matched across
    // the whole file and not as they are read.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "galaxy_map.json: a unlocks \"ghost\", which has no entry; the map draws no link to it");
}

TEST(GalaxyMapSettings, NoSystemsGiveNoEntries) {
    // An absent list and an empty one are equally acceptable.
    for (const char* json : {R"({})", R"({"solar_systems": []})"}) {
        const GalaxyMapSettings settings = parse(json);
        EXPECT_TRUE(settings.entries().empty()) << json;
        EXPECT_TRUE(settings.getUnlocks(grelt::Id("a")).empty()) << json;
    }
}

TEST(GalaxyMapSettings, AValueOfTheWrongTypeIsRefusedNamingTheKey) {
    // The index in each message counts from 0 and points at the innermost wrong value: "left" is
    // position[0], not position.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"solar_systems": [{"name": "a", "texture": "t", "position": 5}]})",
         "solar_systems[0].position is an integer, not an array"},
        {R"({"solar_systems": [{"name": "a", "texture": "t", "position": ["left", 0]}]})",
         "solar_systems[0].position[0] is a string, not a number"},
        {R"({"solar_systems": [{"name": "a", "texture": "t", "unlocks": [["b"]]}]})",
         "solar_systems[0].unlocks[0] is an array, not a string"},
        {R"({"solar_systems": {"name": "a"}})", "solar_systems is an object, not an array"},
    };
    for (const auto& [json, says] : cases) {
        try {
            parse(json);
            ADD_FAILURE() << json << " was read";
        } catch (const ConfigError& error) {
            // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
            EXPECT_STREQ(error.what(), says);
        }
    }
}

} // namespace
} // namespace zorva
