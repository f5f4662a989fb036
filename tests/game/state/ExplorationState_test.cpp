/*
 * Checks the record of collected containers, kept as distinct indices per id, both in memory and
 * through its JSON form. Each test builds its own state, so nothing is shared between them.
 * Indices enter through add or fromJson and are observed through getCount, isCollected and toJson.
 */
#include "game/state/ExplorationState.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include "engine/core/JsonUtils.h"

namespace zorva {
namespace {

TEST(ExplorationStateTest, RecordsEachIndexOnceAndIgnoresTheEmptyId) {
    ExplorationState state;
    EXPECT_EQ(state.toJson(), Json::Value(Json::objectValue));
    state.add(grelt::Id("wreck"), 2);
    state.add(grelt::Id("wreck"), 2);
    state.add(grelt::Id(), 1);
    EXPECT_EQ(state.getCount(grelt::Id("wreck")), 1);
    EXPECT_FALSE(state.isCollected(grelt::Id(), 1));
    EXPECT_EQ(state.getCount(grelt::Id()), 0);
}

// The containers' indices come from a mission's script: one the saved game
// would not read back is not recorded where it enters.
TEST(ExplorationStateTest, AnIndexTheSaveWouldNotReadBackIsNotRecorded) {
    ExplorationState state;
    // The first two values sit just outside either end of the accepted range; the third is the
    // largest 32-bit integer.
    for (const std::int32_t index : {-1, ExplorationState::kMaxContainerIndex + 1, 2147483647}) {
        state.add(grelt::Id("wreck"), index);
    }
    EXPECT_EQ(state.getCount(grelt::Id("wreck")), 0);
    // Both ends of the range are inclusive, so the maximum and 0 make two.
    state.add(grelt::Id("wreck"), ExplorationState::kMaxContainerIndex);
    state.add(grelt::Id("wreck"), 0);
    EXPECT_EQ(state.getCount(grelt::Id("wreck")), 2);
}

TEST(ExplorationStateTest, LoadingReplacesNamedEntriesAndKeepsTheRest) {
    ExplorationState state;
    state.add(grelt::Id("wreck"), 1);
    state.add(grelt::Id("field"), 4);
    // A null document names no id, so nothing is replaced.
    state.fromJson(Json::Value());
    EXPECT_EQ(state.getCount(grelt::Id("field")), 1);

    const std::string wreck = grelt::Id("wreck").toString();
    // Only the wreck is named: its {1} becomes {5, 6}, while the field keeps its 4.
    state.fromJson(grelt::JsonUtils::fromString("{\"" + wreck + "\": [5, 6]}"));
    EXPECT_FALSE(state.isCollected(grelt::Id("wreck"), 1));
    EXPECT_TRUE(state.isCollected(grelt::Id("wreck"), 6));
    EXPECT_TRUE(state.isCollected(grelt::Id("field"), 4));

    ExplorationState back;
    back.fromJson(state.toJson());
    EXPECT_EQ(back.toJson(), state.toJson());
}

TEST(ExplorationStateTest, ElementsThatAreNotIntegersAreLeftOutAndTheRestLoads) {
    const std::string wreck = grelt::Id("wreck").toString();
    ExplorationState state;
    // Of the seven elements only 7 and 8 stay; 4294967296 is 2^32 and would wrap to 0 if cut to 32
    // bits.
    state.fromJson(grelt::JsonUtils::fromString("{\"" + wreck + "\": [7, \"x\", 1.5, {}, 4294967296, null, 8]}"));
    EXPECT_EQ(state.getCount(grelt::Id("wreck")), 2);
    EXPECT_TRUE(state.isCollected(grelt::Id("wreck"), 7));
    EXPECT_TRUE(state.isCollected(grelt::Id("wreck"), 8));
}

} // namespace
} // namespace zorva
