/*
 * Loads dialogue files from an in-memory file system and checks which lines the table keeps and
 * what it reports. A file is a JSON object that maps dialogue names to objects with an `entries`
 * array; loadFile adds them and find returns a dialogue's lines, or null if it was not kept.
 * Faults are contained at the smallest level that works: an unreadable file adds nothing, an entry
 * with a wrongly typed field drops its dialogue, and an entry without `lng_id` drops only itself.
 */
#include "game/database/NarrativeTable.h"

#include <gtest/gtest.h>

#include "engine/resources/MemoryFileSystem.h"

#include <utility>

namespace zorva {
namespace {

TEST(NarrativeTable, ReadsLinesInOrderWithTheirSides) {
    grelt::MemoryFileSystem files;
    files.write("n.json", R"({"intro": {"entries": [
        {"character": "ilse", "lng_id": "l1", "position": "left"},
        {"character": "voss", "lng_id": "l2", "position": "right"},
        {"character": "voss", "lng_id": "l3", "position": "Left"},
        {"character": "narrator", "lng_id": "l4"},
        {"character": "voss", "lng_id": "l5", "position": {"side": "left"}},
        {"character": "voss", "lng_id": "l6", "position": ["right"]},
        {"character": "voss", "lng_id": "l7", "position": 1}]}})");
    NarrativeTable table;
    // The report callback may be left out, as here; positions that are not understood do not stop
    // the load.
    table.loadFile(files, "n.json");
    const auto* lines = table.find(grelt::Id("intro"));
    ASSERT_NE(lines, nullptr);
    // Any other position, also one that is no text, leaves the side open.
    const NarrativeLine::Side sides[] = {NarrativeLine::LEFT,        NarrativeLine::RIGHT,
                                         NarrativeLine::UNSPECIFIED, NarrativeLine::UNSPECIFIED,
                                         NarrativeLine::UNSPECIFIED, NarrativeLine::UNSPECIFIED,
                                         NarrativeLine::UNSPECIFIED};
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(lines->size(), std::size(sides));
    for (std::size_t i = 0; i < std::size(sides); ++i) {
        EXPECT_EQ((*lines)[i].side, sides[i]) << i;
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ((*lines)[i].lngId, grelt::Id("l" + number).getId()) << i;
    }
    EXPECT_EQ((*lines)[0].character, grelt::Id("ilse"));
}

TEST(NarrativeTable, OnlyAnAbsentFileAddsNothingSilently) {
    grelt::MemoryFileSystem files;
    files.write("truncated.json", "{ \"a\": ");
    files.write("empty.json", "");
    files.write("list.json", "[]");
    files.write("mixed.json", R"({"bad": {"entries": [{"character": {}}]}, "good": {"entries": []}})");
    NarrativeTable table;
    std::vector<std::string> reports;
    const auto warn = [&](const std::string& line) { reports.push_back(line); };
    table.loadFile(files, "absent.json", warn);
    EXPECT_TRUE(reports.empty());
    // The truncated text is seven characters long, so the parser stops at column 8, just past its
    // end. What follows that prefix is the parser's own wording and is left unchecked.
    const std::pair<const char*, const char*> broken[] = {
        {"truncated.json", "truncated.json is not JSON: line 1, column 8: "},
        {"empty.json", "empty.json is empty; its dialogues are left out"},
        {"list.json", "list.json is not an object of dialogues; its dialogues are left out"},
    };
    for (const auto& [file, says] : broken) {
        // Cleared for each file, so a size of 1 means exactly one report from this load.
        reports.clear();
        table.loadFile(files, file, warn);
        ASSERT_EQ(reports.size(), 1u) << file;
        // rfind with start 0 can match only at the beginning, which makes this a test for a
        // prefix.
        EXPECT_EQ(reports[0].rfind(says, 0), 0u) << reports[0];
    }
    EXPECT_EQ(table.size(), 0u);
    reports.clear();
    table.loadFile(files, "mixed.json", warn);
    // The object given as `character` costs the whole dialogue "bad", but "good" in the same file
    // is still added, with no lines.
    EXPECT_EQ(table.find(grelt::Id("bad")), nullptr);
    EXPECT_NE(table.find(grelt::Id("good")), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "mixed.json: dialogue \"bad\" skipped: bad.entries[0].character is an object, not a string");
}

TEST(NarrativeTable, ALineWithoutItsTextIsLeftOutAndADialogueWithoutEntriesHasNoLines) {
    grelt::MemoryFileSystem files;
    files.write("n.json", R"({"gap": {"entries": [
        {"character": "agent", "lng_id": "l1"},
        {"character": "agent"},
        {"character": "agent", "lng_id": "l3"}]},
        "silent": {"lines": []}})");
    NarrativeTable table;
    std::vector<std::string> reports;
    table.loadFile(files, "n.json", [&](const std::string& line) { reports.push_back(line); });
    const auto* gap = table.find(grelt::Id("gap"));
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->size(), 2u);
    EXPECT_EQ((*gap)[1].lngId, grelt::Id("l3").getId());
    const auto* silent = table.find(grelt::Id("silent"));
    // A dialogue without `entries` is found and empty, unlike a skipped one, for which find
    // returns null.
    ASSERT_NE(silent, nullptr);
    EXPECT_TRUE(silent->empty());
    const std::vector<std::string> expected = {
        "n.json: dialogue \"gap\": line 2 has no \"lng_id\"; it is left out",
        "n.json: dialogue \"silent\" has no \"entries\"; it is never shown",
    };
    EXPECT_EQ(reports, expected);
}

} // namespace
} // namespace zorva
