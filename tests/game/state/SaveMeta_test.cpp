/*
 * Checks that a save's meta survives being written to JSON and read back, and pins how absent keys
 * and a non-object value are read.
 */
#include "game/state/SaveMeta.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include "engine/core/JsonUtils.h"

namespace zorva {
namespace {

TEST(SaveMetaTest, RoundTripsAndReadsMissingKeysAsZero) {
    SaveMeta meta;
    // The two Ids differ, so reading one under the other's key fails the comparisons below.
    meta.lastMainMissionLocationId = grelt::Id("outpost");
    meta.lastMissionId = grelt::Id("battle_1");
    meta.lastMainMissionIdx = 3;
    meta.saveTimeStr = "Mon Dec 14 12:00:00 2026";
    const SaveMeta back(meta.toJson());
    EXPECT_EQ(back.lastMainMissionLocationId, meta.lastMainMissionLocationId);
    EXPECT_EQ(back.lastMissionId, meta.lastMissionId);
    EXPECT_EQ(back.lastMainMissionIdx, 3);
    EXPECT_EQ(back.saveTimeStr, meta.saveTimeStr);

    // Unlike a default meta, whose Ids are empty, missing Ids read as raw 0.
    const SaveMeta partial(grelt::JsonUtils::fromString(R"({"lastMainMissionIdx": 2})"));
    EXPECT_EQ(partial.lastMissionId, grelt::Id::fromValue(0));
    EXPECT_EQ(partial.lastMainMissionLocationId, grelt::Id::fromValue(0));
    EXPECT_EQ(partial.lastMainMissionIdx, 2);
    EXPECT_TRUE(partial.saveTimeStr.empty());
    EXPECT_TRUE(SaveMeta().lastMissionId.empty());
    // A JSON string holds no keys at all, yet it must throw rather than read as a meta with every
    // key missing.
    EXPECT_THROW(SaveMeta(Json::Value("meta")), std::exception);
}

} // namespace
} // namespace zorva
