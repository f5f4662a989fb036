/*
 * Builds mission descriptions from script tables and checks what they copy, what they ask the
 * script for on each call, and which tables they refuse. Each test hands a script expression to
 * build, which defines the helper function, stores the result in the global `subject` and
 * constructs the C++ object from it. `subject` stays in the script after that, so a test can alter
 * the same table later and tell a copied value from one read anew. Accessors that call script
 * functions turn a thrown error into an empty or false answer, while construction reports a bad
 * table with ScriptDataError.
 */
#include "game/database/MissionDescription.h"

#include <gtest/gtest.h>

#include "GameDataFixture.h"

namespace zorva::testing {
namespace {

// The base table has every slot the constructor demands, so a case spells out just what differs. A
// change overwrites or adds a slot but cannot remove one: `{ x = null }` leaves the slot present
// and holding null. The functions use `experience` and `available` without a prefix, so they find
// them when called with the table as their environment.
constexpr const char* kMissionHelper = R"(
function mission(changes) {
    local t = { type = MissionType.BATTLE, kind = MissionKind.MAIN, id = "m1", additional_data = { waves = 3 },
                initial_player_orientation = grelt.vec3(0, 90, 0), initial_player_position = grelt.vec3(1, 2, 3),
                ss_location = "outpost", icon = "icon_battle", endless = false, experience = 100,
                function list_resources() { return ["a.world", "b.entity"]; },
                function isAvailable() { return available; },
                function ui_descr() { return "Take the outpost: " + experience; },
                available = true };
    foreach (k, v in changes) t[k] <- v;
    return t;
}
)";

class MissionDescriptionTest : public GameDataFixture {
protected:
    // A second call puts a new table into `subject`, so a later run that edits `subject` reaches
    // the latest mission and not an earlier one. Errors from the constructor pass straight
    // through, which the refusal test relies on.
    MissionDescription build(const std::string& expression) {
        run(std::string(kMissionHelper) + "subject <- " + expression + ";");
        return MissionDescription(global("subject"), grelt::Id("ss_flamy"));
    }
};

TEST_F(MissionDescriptionTest, ReadsTheFieldsAndKeepsItsTables) {
    const MissionDescription m = build("mission({})");
    EXPECT_EQ(m.m_id, grelt::Id("m1"));
    EXPECT_EQ(m.m_idText, "m1");
    // The location comes from the constructor's second argument, not from the table; `ss_location`
    // in the table is a separate value.
    EXPECT_EQ(m.m_location, grelt::Id("ss_flamy"));
    EXPECT_EQ(m.m_ssLocation, grelt::Id("outpost"));
    EXPECT_EQ(m.m_icon, grelt::Id("icon_battle"));
    EXPECT_EQ(m.m_experience, 100);
    EXPECT_EQ(m.m_initialPlayerPosition, glm::vec3(1, 2, 3));
    EXPECT_EQ(m.m_initialPlayerOrientation, glm::vec3(0, 90, 0));
    EXPECT_EQ(m.m_additionalData.get("waves").toInt32(), 3);
    // Methods run with the mission table as `this`.
    EXPECT_EQ(m.getUiDescription(), "Take the outpost: 100");
    EXPECT_EQ(m.listResources(), (std::vector<std::string>{"a.world", "b.entity"}));
    EXPECT_TRUE(m.isAvailable());
}

TEST_F(MissionDescriptionTest, MethodsAreCalledAnewEachTime) {
    const MissionDescription m = build("mission({})");
    EXPECT_TRUE(m.isAvailable());
    // The edit is made after construction and must still be seen: the description is const, yet
    // its answer goes from true to false without being rebuilt.
    run("subject.available = false;");
    EXPECT_FALSE(m.isAvailable());
}

TEST_F(MissionDescriptionTest, IdxIsTruncatedAndMinusOneWhenAbsent) {
    EXPECT_EQ(build("mission({})").getIdx(), -1);
    EXPECT_EQ(build("mission({ idx = 3.7 })").getIdx(), 3);
    // An idx of 0 is a real index, so absence needs a value of its own, -1.
    EXPECT_EQ(build("mission({ idx = 0 })").getIdx(), 0);
}

TEST_F(MissionDescriptionTest, EndlessTakesTheScriptTruthValue) {
    struct Case {
        const char* value;
        bool endless;
    };
    // Truth follows the script and not the wording: zero, false and null are false, while strings
    // count as true, even "" and "no", and so does an empty table.
    for (const Case& c : {Case{"0", false}, Case{"0.0", false}, Case{"false", false}, Case{"null", false},
                          Case{"\"\"", true}, Case{"\"no\"", true}, Case{"1", true}, Case{"{}", true}}) {
        EXPECT_EQ(build(std::string("mission({ endless = ") + c.value + " })").m_endless, c.endless) << c.value;
    }
}

TEST_F(MissionDescriptionTest, KindAndTypeNamesAreEachOthers) {
    struct Case {
        int type;
        int kind;
        const char* kindName;
        const char* typeName;
    };
    // getKindName follows the `type` number and getTypeName the `kind` number. With type 0 the
    // kind name stays BATTLE while kind 2, 1 and 0 give FREE_HUNT, EXPLORATION and MAIN. Numbers
    // without a name give empty text.
    const Case cases[] = {
        {1, 3, "MINING", "MINING"},
        {0, 2, "BATTLE", "FREE_HUNT"},
        {0, 1, "BATTLE", "EXPLORATION"},
        {0, 0, "BATTLE", "MAIN"},
        {5, -1, "", ""},
    };
    for (const Case& c : cases) {
        const MissionDescription m =
            build("mission({ type = " + std::to_string(c.type) + ", kind = " + std::to_string(c.kind) + " })");
        EXPECT_EQ(m.getKindName(), c.kindName) << c.type << "/" << c.kind;
        EXPECT_EQ(m.getTypeName(), c.typeName) << c.type << "/" << c.kind;
    }
}

TEST_F(MissionDescriptionTest, ResourceListsAndAvailabilityWhenScriptsMisbehave) {
    struct Case {
        const char* changes;
        std::size_t resources;
        bool available;
    };
    // A list_resources that returns null means no resources and leaves the mission available. One
    // that throws or returns something other than an array makes it unavailable, although its own
    // isAvailable still returns true. The last rows show that the result of isAvailable is taken
    // by script truth, so 0 is false and "yes" is true.
    const Case cases[] = {
        {"{ function list_resources() { return null; } }", 0, true},
        {"{ function list_resources() { throw \"no level\"; } }", 0, false},
        {"{ function list_resources() { return \"one.world\"; } }", 0, false},
        {"{ function isAvailable() { throw \"broken\"; } }", 2, false},
        {"{ isAvailable = null }", 2, false},
        {"{ function isAvailable() { return 0; } }", 2, false},
        {"{ function isAvailable() { return \"yes\"; } }", 2, true},
    };
    for (const Case& c : cases) {
        const MissionDescription m = build(std::string("mission(") + c.changes + ")");
        // The resources are asked for before the availability, so the expected values hold for
        // that order of calls.
        EXPECT_EQ(m.listResources().size(), c.resources) << c.changes;
        EXPECT_EQ(m.isAvailable(), c.available) << c.changes;
    }
}

TEST_F(MissionDescriptionTest, TheSceneVisualIsATableOrNothing) {
    ScriptValue visual;
    EXPECT_TRUE(build("mission({ function scene_visual() { return { grelt_world = id + \".world\" }; } })")
                    .sceneVisual(visual));
    EXPECT_EQ(visual.get("grelt_world").toText(), "m1.world") << "called with the mission as this";
    // A missing slot, a slot that is no function, a throwing function and a result that is no
    // table all give the same false, so the caller need not tell them apart.
    for (const char* changes : {"{}", "{ scene_visual = 3 }", "{ function scene_visual() { throw \"broken\"; } }",
                                "{ function scene_visual() { return [\"x.world\"]; } }",
                                "{ function scene_visual() { return null; } }"}) {
        ScriptValue none;
        EXPECT_FALSE(build(std::string("mission(") + changes + ")").sceneVisual(none)) << changes;
    }
}

TEST_F(MissionDescriptionTest, UiDescriptionIsEmptyWhenItCannotBeHad) {
    EXPECT_EQ(build("mission({ ui_descr = null })").getUiDescription(), "");
    EXPECT_EQ(build("mission({ function ui_descr() { throw \"x\"; } })").getUiDescription(), "");
    // A result that is not text is converted and not dropped, so the number 42 reads "42".
    EXPECT_EQ(build("mission({ function ui_descr() { return 42; } })").getUiDescription(), "42");
}

TEST_F(MissionDescriptionTest, OptionalSlotsAnswerNothingWhenAbsent) {
    const MissionDescription plain = build("mission({})");
    EXPECT_FALSE(plain.getPreviewPath().has_value());
    EXPECT_FALSE(plain.getReplayDescription().has_value());

    // `replay_descr` holds a language key and not the text itself, so the text must be loaded
    // before the description is asked for it.
    loadLanguage("m1_replay: \"Play it again\"\n");
    const MissionDescription full =
        build(R"(mission({ preview_path = "preview.texture", replay_descr = "m1_replay" }))");
    EXPECT_EQ(full.getPreviewPath(), "preview.texture");
    EXPECT_EQ(full.getReplayDescription(), "Play it again");
    // The copy outlives a change of the slot.
    const std::optional<std::string> path = full.getPreviewPath();
    run("subject.preview_path = \"other.texture\";");
    EXPECT_EQ(path, "preview.texture");
    // A key without a text still gives a value, the placeholder; nothing at all is returned when
    // the slot is absent.
    EXPECT_EQ(build(R"(mission({ replay_descr = "missing_key" }))").getReplayDescription(), "<TRANSLATE!>");
}

TEST_F(MissionDescriptionTest, RefusesMissionsWithoutTheirRequiredSlots) {
    // The slots here are present but of the wrong kind: null or a vec2 where a vec3 is needed. The
    // last two expressions are not tables at all.
    for (const char* expression : {"mission({ initial_player_position = null })",
                                   "mission({ initial_player_orientation = grelt.vec2(0, 0) })", "[]", "7"}) {
        EXPECT_THROW(build(expression), ScriptDataError) << expression;
    }
    // The helper can only set slots, so a truly absent `id` takes a delete statement, and the
    // object is then constructed without build.
    run(std::string(kMissionHelper) + "noId <- mission({}); delete noId.id;");
    EXPECT_THROW(MissionDescription(global("noId"), grelt::Id("x")), ScriptDataError);
}

TEST_F(MissionDescriptionTest, AdditionalDataLivesAsLongAsTheDescription) {
    const MissionDescription m = build("mission({})");
    // This drops the script's own reference to the table. The description has to hold one itself,
    // both for the additional data and for calling ui_descr with the table as `this`.
    run("subject = null;");
    EXPECT_EQ(m.m_additionalData.get("waves").toInt32(), 3);
    EXPECT_EQ(m.getUiDescription(), "Take the outpost: 100");
}

} // namespace
} // namespace zorva::testing
