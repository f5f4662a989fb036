/*
 * Builds each kind of level entity through the factory and reads the result back from the world:
 * its tags, its physics body, its place in the scene graph and the data stored with it. A mining
 * level is played first, so there is a populated world whose loaded meshes the factory can use;
 * counts are therefore compared with a value taken beforehand. Things the player picks up share
 * one check of their body. Requests that cannot be met must give an invalid entity and leave
 * nothing behind in the world.
 */
#include "game/mission/LevelEntitiesFactory.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/TagComponentProcessor.h"
#include "game/app/DataComponentProcessor.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GlobalIds.h"
#include "game/gameplay/AsteroidMiningData.h"
#include "game/gameplay/GoodsComponentProcessor.h"
#include "game/gameplay/HealthComponentProcessor.h"
#include "game/gameplay/PowerupComponentProcessor.h"
#include "game/mission/LevelEntitiesHelpers.h"
#include "game/visuals/QuadBuilders.h"
#include "tests/game/level/LevelFixture.h"

namespace zorva::test {
namespace {

// Serves as the space station's mesh too. It is loaded by the packages of the mission played in
// SetUp.
constexpr const char* kRock = "data/objects/asteroids/asteroid_01.mesh";
// One description for power-ups, dropped loot, intel and containers alike, so what sets them apart
// comes from the factory and not from the file.
constexpr const char* kBox = "data/scene_nodes/powerups/box_blue.entity";

// The first mining mission, whose packages load the asteroid meshes.
class LevelEntitiesFactoryTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        startLevelGame();
        // The play call has to come after the game is started, and a null scene stops the test
        // before the factory is used.
        ASSERT_NE(play("ss_flamy_mining"), nullptr);
    }
    static grelt::TagComponentProcessor& tags() { return world().tags<grelt::TagComponentProcessor>(); }
    static DataComponentProcessor& data() { return *world().findProcessor<DataComponentProcessor>(); }
    // Null when the entity has no body; the asteroid test relies on this to tell the two apart.
    static btRigidBody* body(grelt::Entity e) { return world().physics<grelt::PhysicsComponentProcessor>().getBody(e); }
    static grelt::SceneGraphComponentProcessor& graph() {
        return world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    }
    static std::int16_t groupOf(const char* name) {
        const grelt::CollisionGroup* group =
            world().physics<grelt::PhysicsComponentProcessor>().findCollisionGroup(grelt::Id(name));
        // A name the physics does not know gives 0 instead of a null access, and the comparison in
        // the test then decides.
        return group != nullptr ? group->group : std::int16_t(0);
    }
    static PowerupComponentProcessor& powerups() { return *world().findProcessor<PowerupComponentProcessor>(); }

    // A trigger sphere of radius 8 in "powerup" that reports overlaps only
    // and never sleeps.
    static void expectPickupBody(grelt::Entity e, const char* what) {
        // The caller's label goes into the messages because several tests use this helper. A
        // failed ASSERT leaves only the helper, and the calling test goes on.
        btRigidBody* b = body(e);
        ASSERT_NE(b, nullptr) << what;
        // With this flag Bullet still finds overlaps but does not push the bodies apart, so the
        // ship is not thrown off course by what it collects.
        EXPECT_TRUE(b->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) << what;
        EXPECT_EQ(b->getActivationState(), DISABLE_DEACTIVATION) << what;
        // The shape type is settled first, because the static_cast on the next line is valid only
        // for a sphere.
        ASSERT_EQ(b->getCollisionShape()->getShapeType(), SPHERE_SHAPE_PROXYTYPE) << what;
        EXPECT_FLOAT_EQ(static_cast<const btSphereShape*>(b->getCollisionShape())->getRadius(), 8.0f) << what;
        const grelt::CollisionGroup* group =
            world().physics<grelt::PhysicsComponentProcessor>().findCollisionGroup(grelt::Id("powerup"));
        ASSERT_NE(group, nullptr);
        // The group is read from the broadphase entry, which a body has only once it has been
        // added to the physics world, so this also shows that it was added.
        EXPECT_EQ(b->getBroadphaseHandle()->m_collisionFilterGroup, group->group) << what;
        // Body and scene node have separate positions, and an overlap is found at the body's, so
        // the two must agree.
        const btVector3 origin = b->getWorldTransform().getOrigin();
        const glm::vec3 at = world().sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(e);
        EXPECT_NEAR(origin.x(), at.x, 1e-4f) << what;
        EXPECT_NEAR(origin.z(), at.z, 1e-4f) << what;
    }
};

TEST_F(LevelEntitiesFactoryTest, AsteroidsAreStaticWithoutSpinOrOreAndBodilessWithoutPhysics) {
    struct Case {
        const char* what;
        bool hasPhysics;
        float torque;
        bool body;
        bool dynamic;
    };
    // Physics decides whether there is a body at all, and spin whether it can move. The last case
    // asks for spin without physics and must get neither.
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
        const grelt::Entity rock = LevelEntitiesFactory::newAsteroid(world(), params);
        ASSERT_TRUE(world().alive(rock)) << c.what;
        EXPECT_TRUE(tags().hasTag(rock, OBSTACLE_TAG)) << c.what;
        EXPECT_TRUE(tags().hasTag(rock, ASTEROID_TAG)) << c.what;
        EXPECT_FALSE(tags().hasTag(rock, ASTEROID_WITH_ORE_TAG)) << c.what;
        EXPECT_EQ(body(rock) != nullptr, c.body) << c.what;
        if (body(rock) != nullptr) {
            // Bullet marks a body that cannot move by an inverse mass of zero.
            EXPECT_EQ(body(rock)->getInvMass() != 0.0f, c.dynamic) << c.what;
        }
        // The stored torque grows with the size of the rock: a scale of 2 on each axis has length
        // 3.464, so a torque of 2 is stored as 6.928. Without physics no value is stored and the
        // read gives back the fallback of -1.
        EXPECT_FLOAT_EQ(data().getFloat(rock, grelt::Id("torque_magn"), -1.0f),
                        c.hasPhysics ? c.torque * glm::length(params.scale) : -1.0f)
            << c.what;
        // No ore was asked for, so there is no mining record and, as checked above, no ore tag.
        EXPECT_EQ(data().getObject<AsteroidMiningData>(rock, grelt::Id("mining_data")), nullptr) << c.what;
        EXPECT_EQ(world().sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(rock), params.pos);
    }
}

TEST_F(LevelEntitiesFactoryTest, AnAsteroidWithoutAMeshIsRefusedInOneLine) {
    // Taken before the call, so an entity that was created and then given up would show in the
    // count.
    const std::int32_t before = world().getEntitiesCount();
    testing::internal::CaptureStderr();
    // A record left as made names no mesh, and without one there is no asteroid to build.
    const grelt::Entity rock = LevelEntitiesFactory::newAsteroid(world(), ObstacleCreationParams{});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(rock.isValid());
    EXPECT_EQ(world().getEntitiesCount(), before);
    // One line break means one message, so the refusal is reported once and not again at each
    // later step.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(LevelEntitiesFactoryTest, PortalsStationsAndBeaconsCarryTheirTags) {
    const grelt::Entity portal = LevelEntitiesFactory::newFreeHuntPortal(world(), glm::vec3(0.0f, 0.0f, -200.0f), 4.0f);
    // Differs from the first portal in the portal tag alone: whatever looks portals up by that tag
    // will not find this one, though it is still an obstacle.
    const grelt::Entity bare =
        LevelEntitiesFactory::newFreeHuntPortalWOTag(world(), glm::vec3(0.0f, 0.0f, 200.0f), 4.0f);
    EXPECT_TRUE(tags().hasTag(portal, OBSTACLE_TAG));
    EXPECT_TRUE(tags().hasTag(portal, PORTAL_TAG));
    EXPECT_TRUE(tags().hasTag(bare, OBSTACLE_TAG));
    EXPECT_FALSE(tags().hasTag(bare, PORTAL_TAG));
    // The portal's mesh comes with the level and is its own collision mesh.
    ASSERT_NE(body(portal), nullptr);
    EXPECT_EQ(body(portal)->getInvMass(), 0.0f);
    const grelt::Entity station =
        LevelEntitiesFactory::newSpaceStation(world(), glm::vec3(0.0f, 100.0f, 0.0f), 3.0f, kRock);
    EXPECT_TRUE(tags().hasTag(station, OBSTACLE_TAG));
    ASSERT_NE(body(station), nullptr);
    EXPECT_EQ(body(station)->getInvMass(), 0.0f) << "stations stand";
    // The caller chooses the beacon's tag, and the 250 passed in becomes its maximum health.
    const grelt::Entity beacon =
        LevelEntitiesFactory::newBeacon(world(), "data/entities/beacon.entity", glm::vec3(10.0f), 250.0f, BEACON_TAG_2);
    EXPECT_TRUE(tags().hasTag(beacon, BEACON_TAG_2));
    EXPECT_TRUE(tags().hasTag(beacon, OBSTACLE_TAG));
    EXPECT_FLOAT_EQ(world().findProcessor<HealthComponentProcessor>()->getMaxHealth(beacon), 250.0f);
}

TEST_F(LevelEntitiesFactoryTest, APowerupHealsAboveZeroHealthIsTossedAndLivesSixtySecondsUnlessSet) {
    struct Case {
        float health;
        grelt::Id tag;
        grelt::Id notTag;
    };
    // Health decides the kind: 0.5 makes a health box and 0 an ordinary power-up. Each case also
    // checks that the other tag is absent, so a box never counts as both.
    for (const Case& c : {Case{0.5f, HEALTH_BOX_TAG, POWERUP_TAG}, Case{0.0f, POWERUP_TAG, HEALTH_BOX_TAG}}) {
        PowerupCreationParams params;
        params.entityPath = kBox;
        params.pos = glm::vec3(30.0f, -5.0f, -80.0f);
        params.health = c.health;
        params.itemId = "ore_iron";
        const grelt::Entity box = LevelEntitiesFactory::newPowerup(world(), params);
        ASSERT_TRUE(world().alive(box)) << c.health;
        EXPECT_TRUE(tags().hasTag(box, c.tag)) << c.health;
        EXPECT_FALSE(tags().hasTag(box, c.notTag)) << c.health;
        EXPECT_EQ(world().sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(box), params.pos);
        // The body is checked right after creation, with no frame in between, so the toss has not
        // yet carried it away from its starting point.
        expectPickupBody(box, "power-up");
        // Mass 1: the toss of strength 11 is the body's speed.
        EXPECT_NEAR(body(box)->getLinearVelocity().length(), 11.0f, 1e-3f) << c.health;
        // The toss also sets the box tumbling. How fast is left open; it just may not be zero.
        EXPECT_GT(body(box)->getAngularVelocity().length(), 0.0f) << c.health;
        const PowerupComponentProcessor::Data* record = powerups().getPowerup(box);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->params.itemId, "ore_iron");
        // The parameters above set no lifetime, so this is the default.
        EXPECT_EQ(record->params.maxLifeTime, 60.0f);
        // The record keeps a plain pointer to the body, which has to be the very one the physics
        // holds for this entity.
        EXPECT_EQ(record->body, body(box));
    }
}

TEST_F(LevelEntitiesFactoryTest, ADestroyedShipDropsItsLootThroughTheFactory) {
    // A bare entity is enough to stand for the ship, as the drop needs only the loot registered
    // for it and the position in the event.
    const grelt::Entity npc = world().spawn();
    PowerupCreationParams loot;
    loot.entityPath = kBox;
    loot.itemId = "ore_gold";
    powerups().addLoot(npc, {loot});
    // The level may hold power-ups already, so the test looks for one more and not for exactly
    // one.
    const std::int32_t before = tags().getCountByTag(POWERUP_TAG);
    publish(events::NpcShipWillBeDestroyed{npc, glm::vec3(12.0f, 0.0f, -40.0f), true});
    // Counted straight after the publish: the loot appears while the event is being handled.
    ASSERT_EQ(tags().getCountByTag(POWERUP_TAG), before + 1);
    grelt::Entity dropped;
    // The order of the tagged entities is not relied on. The drop is told apart by its item, and
    // stays an invalid entity if no power-up carries it.
    for (const grelt::Entity e : tags().getEntitiesWithTag(POWERUP_TAG)) {
        const auto* record = powerups().getPowerup(e);
        if (record != nullptr && record->params.itemId == "ore_gold") dropped = e;
    }
    ASSERT_TRUE(dropped.isValid());
    expectPickupBody(dropped, "loot");
    // The same speed as a power-up made directly, so loot is tossed in the same way.
    EXPECT_NEAR(body(dropped)->getLinearVelocity().length(), 11.0f, 1e-3f);
}

TEST_F(LevelEntitiesFactoryTest, IntelAndExplorationContainersArePickupsWithTheirTags) {
    // Intel is placed and tagged like a pickup, but carries no goods that this test looks for.
    const grelt::Entity intel = LevelEntitiesFactory::newIntel(world(), kBox, glm::vec3(0.0f, 20.0f, -50.0f));
    ASSERT_TRUE(world().alive(intel));
    EXPECT_TRUE(tags().hasTag(intel, INTEL_TAG));
    expectPickupBody(intel, "intel");
    EXPECT_EQ(world().sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(intel),
              glm::vec3(0.0f, 20.0f, -50.0f));

    const grelt::Entity part =
        LevelEntitiesFactory::newExplorationShipPart(world(), kBox, glm::vec3(-20.0f, 0.0f, -50.0f), "ship_part_7", 4);
    ASSERT_TRUE(world().alive(part));
    EXPECT_TRUE(tags().hasTag(part, EXPLORATION_CONTAINER_TAG));
    EXPECT_FALSE(tags().hasTag(part, INTEL_TAG));
    expectPickupBody(part, "container");
    // The part travels in the container's own inventory: one unit under the id passed in, and
    // nothing besides.
    Inventory* goods = world().findProcessor<GoodsComponentProcessor>()->getInventory(part);
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->getItemCount(grelt::Id("ship_part_7")), 1);
    EXPECT_EQ(goods->getTotalCount(), 1);
    // The index passed in is stored with the entity. The fallback of -1 differs from 4, so a
    // missing value cannot pass for the right one.
    EXPECT_EQ(data().getInt(part, grelt::Id("serializationIdx"), -1), 4);
}

TEST_F(LevelEntitiesFactoryTest, APickupFromAnUnreadableDescriptionIsTheNullEntityAndLeavesNothing) {
    const std::int32_t before = world().getEntitiesCount();
    // Bodies are counted apart from entities, because a body could stay behind in the physics
    // world after its entity was removed.
    const std::int32_t bodies = world().physics<grelt::PhysicsComponentProcessor>().getPhysicsWorld()->getNumCollisionObjects();
    PowerupCreationParams params;
    params.entityPath = "data/scene_nodes/powerups/no_such_box.entity";
    // Error output is captured across all three calls, so the search below is through their
    // messages taken together.
    testing::internal::CaptureStderr();
    const grelt::Entity box = LevelEntitiesFactory::newPowerup(world(), params);
    const grelt::Entity intel = LevelEntitiesFactory::newIntel(world(), params.entityPath.c_str(), glm::vec3(0.0f));
    const grelt::Entity part =
        LevelEntitiesFactory::newExplorationShipPart(world(), params.entityPath.c_str(), glm::vec3(0.0f), "x", 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(box.isValid());
    EXPECT_FALSE(intel.isValid());
    EXPECT_FALSE(part.isValid());
    EXPECT_EQ(world().getEntitiesCount(), before);
    EXPECT_EQ(world().physics<grelt::PhysicsComponentProcessor>().getPhysicsWorld()->getNumCollisionObjects(), bodies);
    // The message has to name the file that could not be read.
    EXPECT_NE(said.find("no_such_box"), std::string::npos) << said;
}

TEST_F(LevelEntitiesFactoryTest, TheMiningPortalIsNoObstacleAndItsLightsSitAtItsCornersAtTheirOwnSize) {
    const glm::vec3 centre(0.0f, 50.0f, -300.0f);
    // The 20 is the portal's size, so with its centre as origin the corners lie 10 units out on
    // each axis.
    const grelt::Entity portal = LevelEntitiesFactory::newMiningPortal(world(), centre, 20.0f);
    EXPECT_TRUE(tags().hasTag(portal, PORTAL_TAG));
    EXPECT_TRUE(tags().hasTag(portal, MINING_PORTAL_TAG));
    EXPECT_FALSE(tags().hasTag(portal, OBSTACLE_TAG)) << "the player flies through it";
    EXPECT_EQ(graph().getName(portal), ENTITY_NAME_MINING_PORTAL);
    // The ring's own mesh is loaded with the level and is its collision mesh.
    ASSERT_NE(body(portal), nullptr);
    EXPECT_EQ(body(portal)->getInvMass(), 0.0f);
    // Tag and collision group are separate things: the ring's body is in the obstacle group
    // although the entity has no obstacle tag.
    EXPECT_EQ(body(portal)->getBroadphaseHandle()->m_collisionFilterGroup, groupOf("obstacle"));

    const std::vector<grelt::Entity> lights = graph().getChildren(portal);
    // Counterclockwise from the upper left, in the order the lights are attached; the loop below
    // pairs them by index.
    const glm::vec2 corners[] = {{-10.0f, 10.0f}, {-10.0f, -10.0f}, {10.0f, -10.0f}, {10.0f, 10.0f}};
    ASSERT_EQ(lights.size(), 4u);
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const glm::vec3 offset = graph().getWorldPosition(lights[i]) - centre;
        EXPECT_NEAR(offset.x, corners[i].x, 1e-3f) << i;
        EXPECT_NEAR(offset.y, corners[i].y, 1e-3f) << i;
        EXPECT_NEAR(offset.z, 0.0f, 1e-3f) << i;
        // The first column of the transform is the light's own X axis with its scale. Length 1
        // means the light does not take on the portal's size of 20.
        EXPECT_NEAR(glm::length(glm::vec3(graph().getWorldTransform(lights[i])[0])), 1.0f, 1e-4f) << i;
        EXPECT_TRUE(world().vfx<grelt::ParticleSystemComponentProcessor>().has(lights[i])) << i;
    }
}

TEST_F(LevelEntitiesFactoryTest, ADeathStarRayIsAFatalTriggerForThePlayerWithItsShaderValuesOnEverySegment) {
    DeathStarRayCreationParams params;
    params.len = 400.0f;
    params.xSize = 4.0f;
    params.ySize = 2.0f;
    params.initialPos = glm::vec3(30.0f, 0.0f, -500.0f);
    // A quarter turn about Y, so that a body left unturned would be noticed below.
    params.initialOrient = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    params.partsCount = 3;
    params.uvShiftForce = 0.3f;
    params.xTextureScale = 7.0f;
    params.mtlLib = grelt::Id("data/materials/sun_flare.mtl");
    params.mtlName = grelt::Id("sun_glow");
    const grelt::Entity ray = LevelEntitiesFactory::newDeathStarRay(world(), params);
    // This is the fatal tag and not the ordinary obstacle tag; the body below only reports contact
    // and does not block the way.
    EXPECT_TRUE(tags().hasTag(ray, FATAL_OBSTACLE_TAG));

    btRigidBody* b = body(ray);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getInvMass(), 0.0f);
    EXPECT_TRUE(b->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    EXPECT_EQ(b->getBroadphaseHandle()->m_collisionFilterGroup, groupOf("player_only_collision"));
    ASSERT_EQ(b->getCollisionShape()->getShapeType(), BOX_SHAPE_PROXYTYPE);
    const btVector3 half = static_cast<const btBoxShape*>(b->getCollisionShape())->getHalfExtentsWithMargin();
    // The box is half as wide and half as high as the ray's given sizes: 4 and 2 become 2 and 1,
    // so the half extents are 1 and 0.5. The length is taken in full, 400 giving 200.
    EXPECT_NEAR(half.x(), 1.0f, 1e-4f);
    EXPECT_NEAR(half.y(), 0.5f, 1e-4f);
    EXPECT_NEAR(half.z(), 200.0f, 1e-3f);
    // The body stands where the ray is, turned with it: its length runs
    // along the world's X after a quarter turn about Y.
    const btTransform& at = b->getWorldTransform();
    EXPECT_NEAR(at.getOrigin().x(), 30.0f, 1e-3f);
    EXPECT_NEAR(at.getOrigin().z(), -500.0f, 1e-3f);
    // The third column is the body's own Z axis in world terms. Either direction along X will do,
    // as the box is the same from both ends.
    EXPECT_NEAR(std::abs(at.getBasis().getColumn(2).x()), 1.0f, 1e-4f);

    const std::vector<grelt::Entity> quads = graph().getChildren(ray);
    // Three segments with three quads each make nine.
    ASSERT_EQ(quads.size(), 9u) << "three crossed quads per segment";
    for (const grelt::Entity quad : quads) {
        grelt::RenderPass* pass = firstPassOf(world(), quad);
        ASSERT_NE(pass, nullptr);
        // These shader values are single numbers carried in a four-part parameter, so only x is
        // looked at. A quad that was missed would look different from its neighbours, hence the
        // loop over them all.
        EXPECT_FLOAT_EQ(pass->getParamVec4(grelt::Id("u_force")).x, 0.3f);
        EXPECT_FLOAT_EQ(pass->getParamVec4(grelt::Id("u_xTextureScale")).x, 7.0f);
    }
}

TEST_F(LevelEntitiesFactoryTest, ADeathStarRayRecordLeftAsMadeIsAUnitRayFacingAhead) {
    // Nothing is set here, so the checks below pin down the defaults: no rotation, a length of 1
    // with a half extent of 0.5, and one segment with its three quads.
    const grelt::Entity ray = LevelEntitiesFactory::newDeathStarRay(world(), DeathStarRayCreationParams());
    ASSERT_NE(body(ray), nullptr);
    const btTransform& at = body(ray)->getWorldTransform();
    EXPECT_NEAR(at.getBasis().getColumn(2).z(), 1.0f, 1e-5f) << "identity orientation";
    const btVector3 half = static_cast<const btBoxShape*>(body(ray)->getCollisionShape())->getHalfExtentsWithMargin();
    EXPECT_NEAR(half.z(), 0.5f, 1e-5f);
    EXPECT_EQ(graph().getChildren(ray).size(), 3u);
}

} // namespace
} // namespace zorva::test
