/*
 * Checks that a default state writes no lastTimeShown, and that a filled state survives toJson and
 * fromJson.
 */
#include "game/state/RateGameState.h"

#include <gtest/gtest.h>
#include <json/writer.h>

namespace zorva {
namespace {

TEST(RateGameStateTest, TheLastTimeIsWrittenOnlyOnceShown) {
    RateGameState never;
    EXPECT_FALSE(never.toJson().isMember("lastTimeShown"));

    RateGameState shown;
    shown.rated = true;
    shown.shownCount = 3;
    // 5000000000 needs more than 32 bits, so a narrowed time would fail.
    shown.lastTimeShown = 5000000000;
    RateGameState back;
    back.fromJson(shown.toJson());
    EXPECT_TRUE(back.rated);
    EXPECT_FALSE(back.dontShow);
    EXPECT_EQ(back.shownCount, 3);
    EXPECT_EQ(back.lastTimeShown, 5000000000);
}

} // namespace
} // namespace zorva
