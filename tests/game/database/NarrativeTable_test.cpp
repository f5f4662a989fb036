#include "game/database/NarrativeTable.h"

#include <gtest/gtest.h>

#include "engine/resources/MemoryFileSystem.h"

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
    table.loadFile(files, "n.json");
    const auto* lines = table.find(grelt::Id("intro"));
    ASSERT_NE(lines, nullptr);
    // Any other position, also one that is no text, leaves the side open.
    const NarrativeLine::Side sides[] = {NarrativeLine::LEFT,        NarrativeLine::RIGHT,
                                         NarrativeLine::UNSPECIFIED, NarrativeLine::UNSPECIFIED,
                                         NarrativeLine::UNSPECIFIED, NarrativeLine::UNSPECIFIED,
                                         NarrativeLine::UNSPECIFIED};
    ASSERT_EQ(lines->size(), std::size(sides));
    for (std::size_t i = 0; i < std::size(sides); ++i) {
        EXPECT_EQ((*lines)[i].side, sides[i]) << i;
        EXPECT_EQ((*lines)[i].lngId, grelt::Id("l" + std::to_string(i + 1)).getId()) << i;
    }
    EXPECT_EQ((*lines)[0].character, grelt::Id("ilse"));
}

TEST(NarrativeTable, AbsentOrBrokenFilesAddNothingAndBadDialoguesAreSkipped) {
    grelt::MemoryFileSystem files;
    files.write("broken.json", "{ \"a\": ");
    files.write("mixed.json", R"({"bad": {"entries": [{"character": {}}]}, "good": {"entries": []}})");
    NarrativeTable table;
    std::vector<std::string> reports;
    const auto warn = [&](const std::string& line) { reports.push_back(line); };
    table.loadFile(files, "absent.json", warn);
    table.loadFile(files, "broken.json", warn);
    EXPECT_EQ(table.size(), 0u);
    table.loadFile(files, "mixed.json", warn);
    EXPECT_EQ(table.find(grelt::Id("bad")), nullptr);
    EXPECT_NE(table.find(grelt::Id("good")), nullptr);
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
} // namespace zorva
