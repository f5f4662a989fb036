/*
 * Runs ray and contact queries on a live Bullet world and checks that the answers name engine
 * entities. The fixture registers a crate and a floor mesh, and the tests spawn bodies from them,
 * step the world and then query it, so the results reflect the stepped state. The last test needs
 * no world: it checks the mapping from a bare collision object to an entity.
 */
#include "engine/physics/PhysicsQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "PhysicsTestSupport.h"

namespace grelt {
namespace {

class PhysicsQueriesTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        // The radius of 1 replaces the default half diagonal, which would be about 1.73 for this
        // box.
        addMesh("crate.mesh", test::makeBoxMesh(glm::vec3(-1.0f), glm::vec3(1.0f), 1.0f));
        addMesh("floor.mesh", test::makeBoxMesh(glm::vec3(-20.0f, -1.0f, -20.0f), glm::vec3(20.0f, 1.0f, 20.0f)));
    }

    // The mesh must already be registered through addMesh, or the lookup finds nothing for it.
    // Mass 0 means a static body in Bullet; a positive mass lets it fall.
    Entity spawnBody(const char* shape, const char* mesh, const glm::vec3& at, float mass, const char* group) {
        const Entity e = world.spawn();
        world.sceneGraph().setPosition(e, at);
        PhysicsComponentCreationParams params;
        params.setShape(shape);
        params.mass = mass;
        params.groupId = Id(group);
        physics.add(e, params, Id(mesh));
        return e;
    }

    // Bits follow the byte order of the names, so "ghost" gets 1 and "solid" gets 2. Solid's mask
    // is 2 and ghost's is 0, which keeps the two from colliding.
    WorldBuiltins builtins = makeBuiltins(R"({"gravity": [0, -10, 0],
        "collisionGroups": {"solid": ["solid"], "ghost": []}})");
    // Members are initialised in declaration order, so builtins must stay above the world that
    // takes it, and the world above the reference into it.
    World world{builtins};
    PhysicsComponentProcessor& physics = world.physics();
};

TEST_F(PhysicsQueriesTest, RayHitsReportTheClosestEntity) {
    const Entity near = spawnBody("box", "crate.mesh", glm::vec3(0.0f, 0.0f, -5.0f), 0.0f, "solid");
    const Entity far = spawnBody("box", "crate.mesh", glm::vec3(0.0f, 0.0f, -10.0f), 0.0f, "solid");
    const Entity aside = spawnBody("box", "crate.mesh", glm::vec3(5.0f, 0.0f, -2.0f), 0.0f, "solid");
    physics.stepSimulation(0.0f);

    // The near box is centred at z -5 with half size 1, so the ray going down -z enters its front
    // face at -4, where the normal points back along +z.
    const auto hit = rayTestClosest(*physics.getPhysicsWorld(), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -20.0f));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->entity, near);
    EXPECT_NEAR(hit->point.z, -4.0f, 0.05f);
    EXPECT_NEAR(hit->normal.z, 1.0f, 1e-4f);
    EXPECT_EQ(hit->object, physics.getBody(near));

    // At z -2 the ray crosses the box that spans z -3 to -1 and passes the near one, which spans
    // -6 to -4.
    const auto sideways = rayTestClosest(*physics.getPhysicsWorld(), glm::vec3(0.0f, 0.0f, -2.0f),
                                         glm::vec3(20.0f, 0.0f, -2.0f));
    ASSERT_TRUE(sideways.has_value());
    EXPECT_EQ(sideways->entity, aside);

    // A ray whose mask leaves out the bodies' group ("solid" is bit 2) sees
    // nothing.
    EXPECT_FALSE(rayTestClosest(*physics.getPhysicsWorld(), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -20.0f), -1, 1)
                     .has_value());
    EXPECT_FALSE(rayTestClosest(*physics.getPhysicsWorld(), glm::vec3(0.0f), glm::vec3(0.0f, 20.0f, 0.0f)).has_value());

    // Moving a body through the scene graph moves what the ray meets.
    world.sceneGraph().setPosition(near, glm::vec3(0.0f, 50.0f, 0.0f));
    // No time passes in this step. With the near box now at y 50, the next one on the ray is at z
    // -10.
    physics.stepSimulation(0.0f);
    const auto after = rayTestClosest(*physics.getPhysicsWorld(), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -20.0f));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->entity, far);
}

TEST_F(PhysicsQueriesTest, ContactsNameTheEntitiesThatTouch) {
    const Entity floor = spawnBody("box", "floor.mesh", glm::vec3(0.0f, -1.0f, 0.0f), 0.0f, "solid");
    const Entity crate = spawnBody("box", "crate.mesh", glm::vec3(0.0f, 3.0f, 0.0f), 1.0f, "solid");
    const Entity passer = spawnBody("sphere", "crate.mesh", glm::vec3(5.0f, 3.0f, 0.0f), 1.0f, "ghost");
    // At 1/60 s a frame this is 1.5 s. The crate drops 2 units in about 0.63 s and has time to
    // settle, while a free fall covers about 11 units.
    for (int i = 0; i < 90; ++i) {
        world.update();
    }
    // The crate rests on the floor; the body of the group that collides with
    // nothing has fallen through it.
    EXPECT_NEAR(world.sceneGraph().getWorldPosition(crate).y, 1.0f, 0.1f);
    EXPECT_LT(world.sceneGraph().getWorldPosition(passer).y, -2.0f);

    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
    int points = 0;
    forEachContact(*physics.getPhysicsWorld()->getDispatcher(), [&](const PhysicsContact& contact) {
        const std::uint32_t a = contact.entityA.getID();
        const std::uint32_t b = contact.entityB.getID();
        // Either body may come first in a contact, so the ids are sorted; the set then folds the
        // several points of one pair into one entry.
        pairs.insert({std::min(a, b), std::max(a, b)});
        // Bullet can keep points whose surfaces are slightly apart, so a small positive distance
        // is accepted as well as an overlap.
        EXPECT_LT(contact.distance, 0.05f);
        EXPECT_NEAR(contact.pointOnB.y, 0.0f, 0.1f);
        ++points;
    });
    const std::pair<std::uint32_t, std::uint32_t> expected{std::min(floor.getID(), crate.getID()),
                                                           std::max(floor.getID(), crate.getID())};
    EXPECT_EQ(pairs, (std::set<std::pair<std::uint32_t, std::uint32_t>>{expected}));
    EXPECT_GE(points, 3);

    const std::vector<PhysicsContact> touching = contactTest(*physics.getPhysicsWorld(), *physics.getBody(crate));
    ASSERT_FALSE(touching.empty());
    for (const PhysicsContact& contact : touching) {
        const Entity other = contact.entityA == crate ? contact.entityB : contact.entityA;
        EXPECT_EQ(other, floor);
    }
    EXPECT_TRUE(contactTest(*physics.getPhysicsWorld(), *physics.getBody(passer)).empty());
}

TEST_F(PhysicsQueriesTest, ObjectsWithoutAnEntityMapToTheNullEntity) {
    EXPECT_FALSE(entityOfCollisionObject(nullptr).isValid());
    btCollisionObject plain;
    EXPECT_FALSE(entityOfCollisionObject(&plain).isValid());
    // The user index carries the entity's packed id. Bullet starts it at -1, which is why the
    // untouched object above has to map to the null entity.
    plain.setUserIndex(static_cast<int>(Entity::make(3, 2).getID()));
    EXPECT_EQ(entityOfCollisionObject(&plain), Entity::make(3, 2));
}

}  // namespace
}  // namespace grelt
