/*
 * Checks which contact a sensor remembers when Bullet reports contacts for one body. The first
 * part calls the callback directly with hand-made pairs, so that order and distance can be chosen
 * freely; the second runs a real contact test in the engine's physics world. In both, the sensor's
 * hit flag, other entity and contact points must describe the same contact.
 */
#include "game/app/ContactSensorCallback.h"

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::utils {
namespace {

// One reported contact pair: the objects in Bullet's order, the world
// points and the signed distance (negative: they penetrate).
struct Pair {
    const btCollisionObject* a;
    const btCollisionObject* b;
    float onA;
    float onB;
    float distance;
};

void report(ContactSensorCallback& sensor, const Pair& pair) {
    // The shape only completes the wrappers. The contact comes from the pair, so its size has no
    // effect on the result.
    static const btBoxShape shape(btVector3(1, 1, 1));
    const btCollisionObjectWrapper a(nullptr, &shape, pair.a, btTransform::getIdentity(), -1, -1);
    const btCollisionObjectWrapper b(nullptr, &shape, pair.b, btTransform::getIdentity(), -1, -1);
    btManifoldPoint point(btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(1, 0, 0), pair.distance);
    // The point's constructor takes local points and leaves the world positions at zero, so they
    // are filled in here.
    point.m_positionWorldOnA = btVector3(pair.onA, 0, 0);
    point.m_positionWorldOnB = btVector3(pair.onB, 0, 0);
    EXPECT_EQ(sensor.addSingleResult(point, &a, 0, 0, &b, 0, 0), 0.0f);
}

btCollisionObject objectOf(std::uint32_t entityHandle) {
    btCollisionObject object;
    // The entity's handle travels in Bullet's user index, which is where the sensor finds the
    // other entity.
    object.setUserIndex(static_cast<int>(entityHandle));
    return object;
}

TEST(ContactSensorCallback, TheOtherEntityAndThePointsDescribeOneContact) {
    btCollisionObject body = objectOf(100);
    btCollisionObject first = objectOf(101);
    btCollisionObject second = objectOf(102);
    btCollisionObject anonymous;  // no entity: Bullet's default user index

    struct Case {
        const char* name;
        std::vector<Pair> pairs;
        bool hit;
        std::uint32_t other;
        float onA;
    };
    // A mere touch (distance 0.01) names the other entity but sets neither hit nor points. A
    // penetration replaces whatever was stored, and a later touch doesn't replace a penetration.
    // With the body second, pointOnA is still the point on Bullet's first object, 2.0, and not the
    // one on the body. The last case has a hit with entity 0, so a hit doesn't promise a valid
    // entity.
    const Case cases[] = {
        {"nothing reported", {}, false, 0, 0.0f},
        {"touching only", {{&body, &first, 1.0f, 1.1f, 0.01f}}, false, 101, 0.0f},
        {"penetrating, body second", {{&first, &body, 2.0f, 1.5f, -0.5f}}, true, 101, 2.0f},
        {"touching after penetrating", {{&body, &first, 1.0f, 0.5f, -0.5f}, {&body, &second, 3.0f, 3.1f, 0.01f}}, true,
         101, 1.0f},
        {"touching then penetrating", {{&body, &first, 1.0f, 1.1f, 0.01f}, {&body, &second, 3.0f, 2.5f, -0.5f}}, true,
         102, 3.0f},
        {"the last penetration wins", {{&body, &first, 1.0f, 0.5f, -0.5f}, {&body, &second, 3.0f, 2.5f, -0.5f}}, true,
         102, 3.0f},
        {"an object without entity", {{&body, &anonymous, 1.0f, 0.5f, -0.5f}}, true, 0, 1.0f},
    };
    for (const Case& c : cases) {
        // A new sensor for each case, so no contact carries over.
        ContactSensorCallback sensor(body);
        for (const Pair& pair : c.pairs) {
            report(sensor, pair);
        }
        EXPECT_EQ(sensor.hit, c.hit) << c.name;
        EXPECT_EQ(sensor.otherEntity.getID(), c.other) << c.name;
        EXPECT_EQ(sensor.pointOnA.x, c.onA) << c.name;
    }
}

// The sensor in a real contact test of the current world's physics.
class ContactSensorWorldTest : public test::EngineTest {
protected:
    void SetUp() override { startEngine(); }

    // The entity must have a body, since the pointer is dereferenced unchecked.
    btRigidBody& bodyOf(grelt::Entity entity) { return *world().physics<grelt::PhysicsComponentProcessor>().getBody(entity); }

    void contactTest(btCollisionObject& body, ContactSensorCallback& sensor) {
        world().physics<grelt::PhysicsComponentProcessor>().getPhysicsWorld()->contactTest(&body, sensor);
    }
};

TEST_F(ContactSensorWorldTest, FindsWhatOverlapsTheBodyUnlessTheBodyRefusesIt) {
    const grelt::Entity sensed = boxAt(glm::vec3(0.0f));
    const grelt::Entity overlapping = boxAt(glm::vec3(1.5f, 0.0f, 0.0f));
    // Far out of reach; it must not be reported in place of the overlapping box.
    boxAt(glm::vec3(10.0f, 0.0f, 0.0f));

    ContactSensorCallback sensor(bodyOf(sensed));
    contactTest(bodyOf(sensed), sensor);
    EXPECT_TRUE(sensor.hit);
    EXPECT_EQ(sensor.otherEntity, overlapping);
    // The boxes are 2 wide with centres 1.5 apart, so they overlap by 0.5.
    EXPECT_NEAR(std::abs(sensor.pointOnA.x - sensor.pointOnB.x), 0.5f, 1e-3f);

    bodyOf(sensed).setIgnoreCollisionCheck(&bodyOf(overlapping), true);
    // The first sensor already holds a hit, so the refusal needs a fresh one.
    ContactSensorCallback refused(bodyOf(sensed));
    contactTest(bodyOf(sensed), refused);
    EXPECT_FALSE(refused.hit);
    EXPECT_FALSE(refused.otherEntity.isValid());
}

} // namespace
} // namespace zorva::utils
