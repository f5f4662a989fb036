/*
 * Throws debris through the manager that createDebrisManager returns and inspects the entities it
 * leaves in the world. Pieces are found by their explosion debris tag, and their lifetime is read
 * from their data component; the manager's update counts that lifetime down and destroys the
 * expired ones. Each test builds its manager after installing the services or device model it
 * needs, since the low-end choice is made at creation and kept.
 */
#include "game/visuals/DebrisManagers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/scene/StaticMeshComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "engine/world/World.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/EventLog.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/state/GameState.h"
#include "tests/game/visuals/ScopedDeviceModel.h"
#include "tests/support/GameplayHarness.h"

namespace zorva {
namespace {

using grelt::Entity;

// Twelve broken details, BD9 to BD20, and two micro asteroids, fourteen meshes in all, loaded up
// front for the tests that look at sizes and meshes.
std::vector<std::string> debrisMeshes() {
    std::vector<std::string> paths;
    for (int piece = 9; piece <= 20; ++piece) {
        paths.push_back("data/objects/stuff/broken_details/debris/BD" + std::to_string(piece) + ".mesh");
    }
    paths.emplace_back("data/objects/asteroids/microasteroid1.mesh");
    paths.emplace_back("data/objects/asteroids/microasteroid2.mesh");
    return paths;
}

class DebrisTest : public ::testing::Test {
protected:
    // Static because it runs in the constructor's initializer list, before the harness exists.
    static test::GameplayHarness::Options makeOptions(bool withMeshes) {
        test::GameplayHarness::Options options;
        if (withMeshes) options.resources = debrisMeshes();
        return options;
    }

    explicit DebrisTest(bool withMeshes = true) : harness(makeOptions(withMeshes)) {}

    // Returns a copy of the tag's set. Tests destroy pieces while looping over the result, which
    // would change the set itself under the loop.
    std::vector<Entity> pieces() const {
        const auto& set = harness.world().tags().getEntitiesWithTag(EXPLOSION_DEBRIS);
        return std::vector<Entity>(set.begin(), set.end());
    }
    // A piece without a lifetime reads as -1, so a missing value fails the range checks instead of
    // passing as zero.
    float lifetimeOf(Entity piece) const {
        return harness.processor<DataComponentProcessor>().getFloat(piece, grelt::Id("lifetime"), -1.0f);
    }
    grelt::Id meshOf(Entity piece) const {
        const auto* data = harness.world().staticMesh().store().find(piece);
        return data != nullptr ? data->mesh : grelt::Id();
    }

    test::GameplayHarness harness;
};

// The factors change size and motion but not the count. Pieces of earlier cases stay in the world,
// so each case looks at the entries from index before on, which relies on the tag's set listing
// newer entities last.
TEST_F(DebrisTest, PointDebrisIsAlwaysFiftyPiecesWhateverItsFactors) {
    struct Case {
        float scale, speed, spin;
    };
    const Case cases[] = {{1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {2.5f, 0.0f, 3.0f}};
    for (const Case& c : cases) {
        const auto debris = createDebrisManager(harness.world());
        const std::size_t before = pieces().size();
        debris->spawnDebris({10.0f, 0.0f, 0.0f}, c.scale, c.speed, c.spin, 7.0f);
        const std::vector<Entity> all = pieces();
        ASSERT_EQ(all.size(), before + 50) << c.scale;
        for (std::size_t i = before; i < all.size(); ++i) {
            const glm::vec3 scale = harness.world().sceneGraph().getLocalScale(all[i]);
            // A factor of zero closes the half-open range, 0 to below 0, so it needs an exact
            // check. With 2.5 the sizes run from 3.75 to below 20.
            if (c.scale == 0.0f) {
                EXPECT_EQ(scale, glm::vec3(0.0f));
            } else {
                EXPECT_GE(scale.x, 1.5f * c.scale);
                EXPECT_LT(scale.x, 8.0f * c.scale);
            }
            EXPECT_LE(glm::distance(harness.position(all[i]), glm::vec3(10.0f, 0.0f, 0.0f)), 0.0101f);
            EXPECT_FLOAT_EQ(lifetimeOf(all[i]), 7.0f);
        }
    }
}

TEST_F(DebrisTest, AnEntityBurstsFromInsideItsMesh) {
    const Entity ship = harness.spawn(
        R"({"components": [{"type": "mesh", "data": {"path": "data/objects/stuff/broken_details/debris/BD9.mesh"}}]})",
        {0.0f, 5.0f, -20.0f});
    // Enlarges the small mesh so that the spread can be measured, then steps the world once before
    // the bounding sphere is read.
    harness.world().sceneGraph().setScale(ship, 8.0f);
    harness.step(1);
    const float radius = harness.world().staticMesh().getWorldBoundingSphere(ship).getRadius();
    ASSERT_GT(radius, 1.0f);
    createDebrisManager(harness.world())->spawnEntityDebris(ship, 1.0f, 1.0f, 1.0f, 3.0f);
    const std::vector<Entity> all = pieces();
    ASSERT_EQ(all.size(), 50u);
    float farthest = 0.0f;
    for (const Entity piece : all) {
        farthest = std::max(farthest, glm::distance(harness.position(piece), glm::vec3(0.0f, 5.0f, -20.0f)));
    }
    // Pieces start within half the radius, so they come from inside the mesh. The lower limit
    // shows that they are spread out and not all at its centre.
    EXPECT_LE(farthest, radius * 0.5f);
    EXPECT_GT(farthest, radius * 0.1f);
}

TEST_F(DebrisTest, MicroAsteroidsAreThirtyToFortyChipsOfOneMesh) {
    const auto debris = createDebrisManager(harness.world());
    std::set<std::size_t> counts;
    std::set<grelt::Id> meshesUsed;
    for (int call = 0; call < 12; ++call) {
        // Clears the chips of the previous call, so that the count and the mesh checked below
        // belong to this call alone.
        for (const Entity piece : pieces()) harness.world().destroyWithChildren(piece);
        const glm::vec3 at(0.0f, 0.0f, -30.0f);
        debris->spawnMicroAsteroids(at, glm::vec3(2.0f, 2.0f, 2.0f));
        const std::vector<Entity> chips = pieces();
        ASSERT_GE(chips.size(), 30u);
        ASSERT_LE(chips.size(), 40u);
        counts.insert(chips.size());
        const grelt::Id mesh = meshOf(chips.front());
        meshesUsed.insert(mesh);
        for (const Entity chip : chips) {
            EXPECT_EQ(meshOf(chip), mesh);
            // The spread grows with the length of the size vector: for 2, 2, 2 that is about 3.46,
            // so chips start within about 0.17 of the point.
            EXPECT_LE(glm::distance(harness.position(chip), at), 0.05f * glm::length(glm::vec3(2.0f)) + 1e-4f);
            EXPECT_GE(lifetimeOf(chip), 4.0f);
            EXPECT_LT(lifetimeOf(chip), 6.0f);
        }
    }
    // Nothing here depends on a certain seed: twelve calls are enough to expect more than one
    // count and both meshes.
    EXPECT_GT(counts.size(), 1u) << "the count is drawn";
    EXPECT_EQ(meshesUsed.size(), 2u) << "both meshes serve, one per call";
}

TEST_F(DebrisTest, EachBurstIsOneLineOfTheEventLog) {
    std::ostringstream text;
    EventLog log(text);
    // Copies the current services and replaces just the log, so everything else keeps working
    // while the scoped table is installed.
    GameServices table = services();
    table.eventLog = &log;
    const ScopedGameServices installed(table);
    const std::unique_ptr<IDebrisManager> debris = createDebrisManager(harness.world());
    debris->spawnFighterDebris({1.0f, 2.0f, 3.0f}, 1.0f, 12);
    debris->spawnFighterDebris({1.0f, 2.0f, 3.0f}, 1.0f, 0);
    debris->spawnDebris({0.0f, 0.0f, -4.5f}, 1.0f, 1.0f, 1.0f, 5.0f);
    const std::string lines = text.str();
    EXPECT_NE(lines.find("debris at=1.00,2.00,3.00 pieces=12\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("debris at=0.00,0.00,-4.50 pieces=50\n"), std::string::npos) << lines;
    // Three bursts but two lines: the one asked for zero pieces throws nothing and writes nothing.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << "none for a burst of no pieces";
}

// A count of zero or less is a quiet no-op, for the directed form too. Sizes above 2.5 are treated
// as 2.5.
TEST_F(DebrisTest, FighterDebrisNeedsACountAndCapsTheSize) {
    const auto debris = createDebrisManager(harness.world());
    debris->spawnFighterDebris({0.0f, 0.0f, 0.0f}, 1.0f, 0);
    debris->spawnFighterDebris({0.0f, 0.0f, 0.0f}, 1.0f, -2);
    debris->spawnFighterDebrisDirected({0.0f, 0.0f, 0.0f}, 1.0f, 0, {0.0f, 0.0f, -1.0f});
    EXPECT_TRUE(pieces().empty());

    // Size 4 throws exactly the pieces size 2.5 does, draw for draw.
    const auto piecesOfSize = [&](float size) {
        for (const Entity piece : pieces()) harness.world().destroyWithChildren(piece);
        // The same seed before each burst makes the random draws equal, so any difference between
        // two results comes from the size alone.
        grelt::utils::srand(99);
        debris->spawnFighterDebris({1.0f, 2.0f, 3.0f}, size, 6);
        std::vector<glm::vec3> shape;
        for (const Entity piece : pieces()) {
            shape.push_back(harness.position(piece));
            shape.push_back(harness.world().sceneGraph().getLocalScale(piece));
            EXPECT_GE(lifetimeOf(piece), 3.0f);
            EXPECT_LT(lifetimeOf(piece), 4.0f);
        }
        return shape;
    };
    const std::vector<glm::vec3> capped = piecesOfSize(4.0f);
    // Six pieces with a position and a scale each make twelve vectors. This also keeps the
    // comparison below from passing on two empty lists.
    EXPECT_EQ(capped.size(), 12u);
    EXPECT_EQ(capped, piecesOfSize(2.5f));
    // Below the cap the size does count, which shows that the equality above is not just the size
    // being ignored.
    EXPECT_NE(capped, piecesOfSize(2.0f));
}

TEST_F(DebrisTest, APieceGoesInTheFirstUpdateAfterItsLifetimeRanOut) {
    const auto debris = createDebrisManager(harness.world());
    debris->spawnDebris({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f, 5.0f);
    const std::vector<Entity> all = pieces();
    ASSERT_EQ(all.size(), 50u);
    // Quarter seconds add up exactly: twenty of them take the five seconds.
    for (int update = 0; update < 20; ++update) debris->update(0.25f);
    for (const Entity piece : all) ASSERT_TRUE(harness.world().alive(piece));
    // Twenty updates bring the lifetime from 5 to 0, but the pieces are still alive: an update
    // destroys what had already run out when it began. Removal thus comes in the twenty-first.
    EXPECT_LE(lifetimeOf(all.front()), 0.0f);
    debris->update(0.25f);
    for (const Entity piece : all) EXPECT_FALSE(harness.world().alive(piece));

    // Whatever else carries the tag ages the same way; without a lifetime it
    // goes at once.
    const Entity tagged = harness.world().spawn();
    harness.world().tags().add(tagged, EXPLOSION_DEBRIS);
    debris->update(0.25f);
    EXPECT_FALSE(harness.world().alive(tagged));
}

TEST_F(DebrisTest, ALowEndDeviceAtLevelStartShowsNoDebrisAllLevel) {
    GameState state;
    GameServices table = services();
    table.gameState = &state;
    const ScopedGameServices installed(table);
    std::unique_ptr<IDebrisManager> debris;
    {
        // The model applies within this block only. The manager made inside it must go on throwing
        // nothing after the block ends, while one created later throws debris again.
        const test::ScopedDeviceModel lowEnd("iPhone6,1");
        debris = createDebrisManager(harness.world());
    }
    // The device class is back to high quality; the level keeps its choice.
    debris->spawnDebris({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f, 5.0f);
    debris->spawnFighterDebris({0.0f, 0.0f, 0.0f}, 1.0f, 5);
    debris->spawnMicroAsteroids({0.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    // Even an entity with no mesh at all is accepted here, as this manager spawns nothing for any
    // of the four calls.
    debris->spawnEntityDebris(harness.world().spawn(), 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(pieces().empty());
    EXPECT_NE(dynamic_cast<NullDebrisManager*>(debris.get()), nullptr);
    EXPECT_EQ(dynamic_cast<NullDebrisManager*>(createDebrisManager(harness.world()).get()), nullptr);
}

// The same fixture with no debris meshes loaded, for pieces that exist without anything to draw.
class BareDebrisTest : public DebrisTest {
protected:
    BareDebrisTest() : DebrisTest(false) {}
};

TEST_F(BareDebrisTest, PiecesWithoutTheirMeshesStillAgeAndGo) {
    const auto debris = createDebrisManager(harness.world());
    debris->spawnMicroAsteroids({0.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    const std::vector<Entity> chips = pieces();
    ASSERT_GE(chips.size(), 30u);
    EXPECT_FALSE(harness.world().staticMesh().has(chips.front()));
    // 30 updates of 0.25 s are 7.5 s. Chips live less than 6 s, which takes at most 24 updates to
    // run out and one more to remove them, so a missing mesh must not keep a piece from ageing.
    for (int update = 0; update < 30; ++update) debris->update(0.25f);
    EXPECT_TRUE(pieces().empty());
}

} // namespace
} // namespace zorva
