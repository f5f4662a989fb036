/*
 * Checks the closest-hit ray test against a real physics world. The fixture puts three boxes on
 * the x axis, one of them a bare collision object with no entity, and the tests shoot rays along
 * that axis from either side. Expected numbers follow from the half size of 1, so a box's faces
 * lie one unit before and after its centre. A predicate decides which entities may count as a hit.
 */
#include "game/app/RayTest.h"

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "engine/physics/PhysicsComponentProcessor.h"
#include "tests/game/app/EngineFixture.h"

namespace zorva::utils {
namespace {

// Boxes of half size 1 along the x axis: an object that is no entity's body
// at x 5, entity bodies at x 10 and x 20.
class RayTestTest : public test::EngineTest {
protected:
    // The engine must be running before boxes can be added. If starting it fails, the macro leaves
    // SetUp early and the rest is skipped.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startEngine());
        near = boxAt(glm::vec3(10, 0, 0));
        far = boxAt(glm::vec3(20, 0, 0));
        anonymous.setCollisionShape(&anonymousShape);
        anonymous.getWorldTransform().setOrigin(btVector3(5, 0, 0));
        // A mask of -1 has every bit set, so the mask filters out no group. The object is thus in
        // the way of the ray and has to be passed over for lack of an entity.
        dynamics().addCollisionObject(&anonymous, 1, -1);
    }

    void TearDown() override {
        // There may be no world if the engine failed to start. Otherwise the object must leave the
        // world before the base class tears down, because it belongs to this fixture and the world
        // holds just a pointer to it.
        if (grelt::svc().world() != nullptr) {
            dynamics().removeCollisionObject(&anonymous);
        }
        EngineTest::TearDown();
    }

    static btDiscreteDynamicsWorld& dynamics() {
        return *world().physics<grelt::PhysicsComponentProcessor>().getPhysicsWorld();
    }

    RayHit closest(const glm::vec3& from, const glm::vec3& to, const std::function<bool(grelt::Entity)>& accept) {
        return rayTestClosest(world().physics<grelt::PhysicsComponentProcessor>(), from, to, accept);
    }

    grelt::Entity near;
    grelt::Entity far;
    // The collision object keeps a pointer to this shape, so the shape has to live as long as the
    // object is in use.
    btBoxShape anonymousShape{btVector3(1, 1, 1)};
    btCollisionObject anonymous;
};

TEST_F(RayTestTest, TheClosestAcceptedEntityBodyWinsPastObjectsWithoutEntity) {
    // The ray meets the box without an entity first, at x 4, and must carry on to the near body's
    // face at x 9.
    const RayHit hit = closest(glm::vec3(0, 0.5f, 0), glm::vec3(100, 0.5f, 0), [](grelt::Entity) { return true; });
    EXPECT_EQ(hit.entity, near);
    EXPECT_NEAR(hit.point.x, 9.0f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
    // Relative to the body's centre: 9 - 10 = -1. The normal is also -1 in x, pointing back
    // towards the start of the ray.
    EXPECT_NEAR(hit.localPoint.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hit.localPoint.y, 0.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
}

TEST_F(RayTestTest, ThePredicateChoosesAmongTheHits) {
    struct Case {
        const char* name;
        std::function<bool(grelt::Entity)> accept;
        grelt::Entity expected;
        float distance;
    };
    const grelt::Entity nearEntity = near;
    // With the near body refused, the hit is the far body's front face at 20 - 1 = 19. Refusing
    // everything must give the same zero result as a ray that meets nothing.
    const Case cases[] = {
        {"skip the near body", [&](grelt::Entity e) { return e != nearEntity; }, far, 19.0f},
        {"accept nothing", [](grelt::Entity) { return false; }, grelt::Entity(), 0.0f},
    };
    for (const Case& c : cases) {
        const RayHit hit = closest(glm::vec3(0, 0, 0), glm::vec3(100, 0, 0), c.accept);
        EXPECT_EQ(hit.entity, c.expected) << c.name;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
    }
    // Nothing on the way at all: the zero result.
    const RayHit miss = closest(glm::vec3(0, 50, 0), glm::vec3(100, 50, 0), [](grelt::Entity) { return true; });
    EXPECT_FALSE(miss.entity.isValid());
    EXPECT_EQ(miss.point, glm::vec3(0.0f));
    EXPECT_EQ(miss.distance, 0.0f);
}

TEST_F(RayTestTest, ARayFromTheOtherSideMeetsTheFarBodyFirst) {
    const RayHit hit = closest(glm::vec3(30, 0, 0), glm::vec3(-30, 0, 0), [](grelt::Entity) { return true; });
    EXPECT_EQ(hit.entity, far);
    // Coming from x 30, the ray enters the far box at 20 + 1 = 21, so the local point and the
    // normal change sign compared with a ray from the left.
    EXPECT_NEAR(hit.point.x, 21.0f, 1e-4f);
    EXPECT_NEAR(hit.localPoint.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, 1.0f, 1e-4f);
}

} // namespace
} // namespace zorva::utils
