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
        {"character": "narrator", "lng_id": "l4"}]}})");
    NarrativeTable table;
    table.loadFile(files, "n.json");
    const auto* lines = table.find(grelt::Id("intro"));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->size(), 4u);
    const NarrativeLine::Side sides[] = {NarrativeLine::LEFT, NarrativeLine::RIGHT, NarrativeLine::UNSPECIFIED,
                                         NarrativeLine::UNSPECIFIED};
    for (std::size_t i = 0; i < 4; ++i) {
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
