#include "game/state/ShipFacts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Id.h"
#include "tests/support/DataShips.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

// Kills count by breed in the statistics, and "First blood" counts the
// player's kills of fighters: an enemy ship of the data without a breed, or
// with one no category knows, is never counted.
TEST(ShipFactsTest, EveryEnemyShipTheDataPlacesHasABreedTheStatisticsCount) {
    const std::set<std::string> categories = {"drones", "fighters", "medium_ships", "transports", "capital", "boss"};
    test::GameplayHarness harness;
    int enemies = 0;
    std::set<std::string> seen;
    for (const std::string& file : test::shipPlacingFiles()) {
        bool loaded = false;
        for (const grelt::Entity enemy : test::placeFromFile(harness, file, grelt::Id("NPC_ENEMY_TAG"), loaded)) {
            ++enemies;
            EXPECT_TRUE(isTaggedEnemy(&harness.world(), enemy));
            const char* breed = breedOfShip(&harness.world(), enemy);
            EXPECT_TRUE(breed != nullptr && categories.count(breed) == 1)
                << file << ": entity " << enemy.getID() << " has the breed " << (breed ? breed : "(none)");
            if (breed != nullptr) seen.insert(breed);
        }
        EXPECT_TRUE(loaded) << file;
    }
    EXPECT_GE(enemies, 20);
    EXPECT_EQ(seen, categories) << "every category has ships in the data";
}

} // namespace
} // namespace zorva
