/*
 * Checks what the factory puts on the entities it creates for a level: tags, physics bodies,
 * stored data and health. The tests call the static creators directly and read the result back
 * through the world's component processors, with no frame run between, so nothing has moved or
 * spun yet. A zero inverse mass is how Bullet marks a body that does not move, and the tests tell
 * static from dynamic by it.
 */
#include "game/level/LevelEntitiesFactory.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AsteroidMiningData.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/level/LevelEntitiesHelpers.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

constexpr const char* kRock = "data/objects/asteroids/asteroid_01.mesh";

// The first mining mission, whose packages load the asteroid meshes.
class LevelEntitiesFactoryTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        // The mesh at kRock must be loaded by the mission before an asteroid can be built from it.
        ASSERT_NE(play("ss_flamy_mining"), nullptr);
    }
    static grelt::TagComponentProcessor& tags() { return world().tags<grelt::TagComponentProcessor>(); }
    static DataComponentProcessor& data() { return *world().findProcessor<DataComponentProcessor>(); }
    static btRigidBody* body(grelt::Entity e) { return world().physics<grelt::PhysicsComponentProcessor>().getBody(e); }
};

TEST_F(LevelEntitiesFactoryTest, AsteroidsAreStaticWithoutSpinOrOreAndBodilessWithoutPhysics) {
    struct Case {
        const char* what;
        bool hasPhysics;
        float torque;
        bool body;
        bool dynamic;
    };
    // Spin decides whether a body is dynamic. The last case keeps a torque of 2 to show that it
    // has no effect without physics; its dynamic flag is not read, as there is no body to ask.
    const Case cases[] = {
        {"no spin, no ore", true, 0.0f, true, false},
        {"spinning", true, 2.0f, true, true},
        {"no physics", false, 2.0f, false, false},
    };
    for (const Case& c : cases) {
        ObstacleCreationParams params;
        params.meshPath = kRock;
        params.pos = glm::vec3(40.0f, 0.0f, -60.0f);
        params.scale = glm::vec3(2.0f);
        params.hasPhysics = c.hasPhysics;
        params.torqueMagn = c.torque;
        const grelt::Entity rock = LevelEntitiesFactory::newAsteroid(params);
        ASSERT_TRUE(world().alive(rock)) << c.what;
        EXPECT_TRUE(tags().hasTag(rock, OBSTACLE_TAG)) << c.what;
        EXPECT_TRUE(tags().hasTag(rock, ASTEROID_TAG)) << c.what;
        EXPECT_FALSE(tags().hasTag(rock, ASTEROID_WITH_ORE_TAG)) << c.what;
        EXPECT_EQ(body(rock) != nullptr, c.body) << c.what;
        if (body(rock) != nullptr) EXPECT_EQ(body(rock)->getInvMass() != 0.0f, c.dynamic) << c.what;
        // The stored torque grows with the size of the rock: a scale of (2, 2, 2) has length 3.46,
        // so a torque of 2 is stored as about 6.93 and a torque of 0 stays 0. Without physics
        // nothing is stored, and the lookup returns the -1 given as its default.
        EXPECT_FLOAT_EQ(data().getFloat(rock, grelt::Id("torque_magn"), -1.0f),
                        c.hasPhysics ? c.torque * glm::length(params.scale) : -1.0f)
            << c.what;
        // A rock without ore carries no mining record, in line with the missing ore tag above.
        EXPECT_EQ(data().getObject<AsteroidMiningData>(rock, grelt::Id("mining_data")), nullptr) << c.what;
        EXPECT_EQ(world().sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(rock), params.pos);
    }
}

TEST_F(LevelEntitiesFactoryTest, AnAsteroidWithoutAMeshIsRefusedInOneLine) {
    const std::int32_t before = world().getEntitiesCount();
    // Only the one call is captured, so the newline count below is what the refusal itself wrote.
    testing::internal::CaptureStderr();
    const grelt::Entity rock = LevelEntitiesFactory::newAsteroid(ObstacleCreationParams{});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(rock.isValid());
    // An unchanged count shows that the refusal leaves no half-built entity behind in the world.
    EXPECT_EQ(world().getEntitiesCount(), before);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(LevelEntitiesFactoryTest, PortalsStationsAndBeaconsCarryTheirTags) {
    const grelt::Entity portal = LevelEntitiesFactory::newFreeHuntPortal(glm::vec3(0.0f, 0.0f, -200.0f), 4.0f);
    // The variant without the tag still counts as an obstacle; it is just not found by a search
    // for portals.
    const grelt::Entity bare = LevelEntitiesFactory::newFreeHuntPortalWOTag(glm::vec3(0.0f, 0.0f, 200.0f), 4.0f);
    EXPECT_TRUE(tags().hasTag(portal, OBSTACLE_TAG));
    EXPECT_TRUE(tags().hasTag(portal, PORTAL_TAG));
    EXPECT_TRUE(tags().hasTag(bare, OBSTACLE_TAG));
    EXPECT_FALSE(tags().hasTag(bare, PORTAL_TAG));
    const grelt::Entity station = LevelEntitiesFactory::newSpaceStation(glm::vec3(0.0f, 100.0f, 0.0f), 3.0f, kRock);
    EXPECT_TRUE(tags().hasTag(station, OBSTACLE_TAG));
    // Fatal, because the next check reads through the pointer.
    ASSERT_NE(body(station), nullptr);
    EXPECT_EQ(body(station)->getInvMass(), 0.0f) << "stations stand";
    // The caller chooses the beacon's own tag, while the obstacle tag is added whatever is passed.
    // The 250 becomes its maximum health.
    const grelt::Entity beacon = LevelEntitiesFactory::newBeacon("data/entities/beacon.entity", glm::vec3(10.0f), 250.0f,
                                                                 BEACON_TAG_2);
    EXPECT_TRUE(tags().hasTag(beacon, BEACON_TAG_2));
    EXPECT_TRUE(tags().hasTag(beacon, OBSTACLE_TAG));
    EXPECT_FLOAT_EQ(world().findProcessor<HealthComponentProcessor>()->getMaxHealth(beacon), 250.0f);
}

} // namespace
} // namespace zorva::test
