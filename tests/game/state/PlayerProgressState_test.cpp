/*
 * Fills a progress record, saves it, loads it into a second one and then loads a nearly empty
 * document over that, to show what a missing key does to each kind of field.
 */
#include "game/state/PlayerProgressState.h"

#include <gtest/gtest.h>
#include <json/writer.h>

namespace zorva {
namespace {

TEST(PlayerProgressStateTest, RoundTripsAndKeepsScalarsOfMissingKeys) {
    PlayerProgressState progress;
    progress.latestShownWhatsNewId = 4;
    progress.bonusesGiven = {0, 2};
    // The repeated 7 checks that the queue keeps duplicates and order.
    progress.bonusQueue = {7, 1, 7};
    progress.didDied = true;
    progress.miningCount = 9;
    progress.givenPredefinedMiningResources = {grelt::Id("ore")};
    progress.freehuntStartedCount = 3;
    progress.controlsV2introduced = true;
    progress.shownForcedMainMenuLocations = {grelt::Id("ss_cold")};
    progress.shownMissionDialogues = {grelt::Id("dlg_flamy_outpost"), grelt::Id("dlg_cold_drones")};
    const Json::Value saved = progress.toJson();
    // Only ten fields are set above, so fields left at their defaults are written too.
    EXPECT_EQ(saved.size(), 15u);

    PlayerProgressState back;
    back.fromJson(saved);
    EXPECT_EQ(back.toJson(), saved);
    EXPECT_EQ(back.bonusQueue, progress.bonusQueue);
    EXPECT_EQ(back.shownMissionDialogues, progress.shownMissionDialogues);

    Json::Value partial(Json::objectValue);
    partial["miningCount"] = 1;
    // Loaded over the filled record on purpose: on a fresh one, a kept value and a reset value
    // would look alike.
    back.fromJson(partial);
    EXPECT_EQ(back.miningCount, 1);
    EXPECT_TRUE(back.didDied);           // scalar without a key: as it was
    EXPECT_TRUE(back.bonusQueue.empty()); // collection without a key: emptied
    EXPECT_TRUE(back.shownMissionDialogues.empty());
}

} // namespace
} // namespace zorva
