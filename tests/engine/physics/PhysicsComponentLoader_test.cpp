/*
 * Checks the way from the JSON of an entity to a body in the physics world, including what happens
 * to faulty data. The outcomes are graded: a full body, a record without a body, an entity without
 * the component, or no entity. Numbers out of range are milder still: they are replaced by a
 * default and reported on stderr.
 */
#include "engine/physics/PhysicsComponentLoader.h"

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace grelt {
namespace {

class PhysicsLoaderTest : public test::PhysicsTest {
protected:
    void SetUp() override { addMesh("data/rock.mesh", test::makeBoxMesh(glm::vec3(-1.0f), glm::vec3(1.0f))); }

    // Wraps the data in an entity whose one component is physics. The result is an invalid entity
    // if the world drops it.
    Entity load(const std::string& data) {
        return world.spawnFromJson(
            JsonUtils::fromString(R"({"components": [{"type": "physics", "data": )" + data + "}]}"));
    }

    // Declared before the world, which is built from it.
    WorldBuiltins builtins = makeBuiltins(R"({"collisionGroups": {"rock": ["rock"]}})");
    World world{builtins};
    PhysicsComponentProcessor& physics = world.physics();
};

TEST_F(PhysicsLoaderTest, AnEntityFileGivesABodyFromItsMesh) {
    const Entity e = load(R"({"mesh": "data/rock.mesh", "shape": "box", "mass": 3, "collisionGroup": "rock"})");
    ASSERT_TRUE(world.alive(e));
    btRigidBody* body = physics.getBody(e);
    ASSERT_NE(body, nullptr);
    // Bullet stores the inverse of the mass, so 3 is read back as 1/3.
    EXPECT_FLOAT_EQ(body->getInvMass(), 1.0f / 3.0f);
    EXPECT_EQ(body->getBroadphaseHandle()->m_collisionFilterGroup, 1);
}

TEST_F(PhysicsLoaderTest, ACapitalisedShapeGivesARecordWithoutABody) {
    // Shape names are case-sensitive. "Box" leaves the description without a shape, so there is
    // nothing to build a body from, yet the entity still counts as having the component.
    const Entity e = load(R"({"mesh": "data/rock.mesh", "shape": "Box", "collisionGroup": "rock"})");
    ASSERT_TRUE(world.alive(e));
    EXPECT_TRUE(physics.has(e));
    EXPECT_EQ(physics.getBody(e), nullptr);
}

TEST_F(PhysicsLoaderTest, WithoutAMeshTheComponentIsSkipped) {
    // A missing mesh costs the component but not the entity.
    const Entity e = load(R"({"shape": "box", "collisionGroup": "rock"})");
    ASSERT_TRUE(world.alive(e));
    EXPECT_FALSE(physics.has(e));
}

TEST_F(PhysicsLoaderTest, AMissingCollisionGroupDropsTheEntity) {
    // The count is compared as well, so that a half-built entity left in the world would be
    // noticed.
    const int before = world.getEntitiesCount();
    const Entity e = load(R"({"mesh": "data/rock.mesh", "shape": "box"})");
    EXPECT_FALSE(e.isValid());
    EXPECT_EQ(world.getEntitiesCount(), before);
    EXPECT_EQ(physics.size(), 0u);
}

struct HostileBodyCase {
    const char* values;
    float inverseMass;
    float friction;
    float linearDamping;
    // The line the loader writes; empty: none.
    const char* line;
};

// A bad value costs just its own key: in the third case the mass of 4 still gives an inverse mass
// of 0.25. Friction has to be finite but may be negative, so -0.5 is kept without a word.
TEST_F(PhysicsLoaderTest, ValuesOutOfRangeGetTheDefaultWithOneLineNamingTheEntityAndKey) {
    // 1e39 is past the float range and reads as infinite; the defaults are
    // a mass of 1, a friction of 0.5 and no damping.
    const HostileBodyCase cases[] = {
        {R"("mass": -5)", 1.0f, 0.5f, 0.0f, "physics: entity @: \"mass\" -5 is not a finite number of 0 or more; 1 kept\n"},
        {R"("mass": 1e39)", 1.0f, 0.5f, 0.0f, "physics: entity @: \"mass\" inf is not a finite number of 0 or more; 1 kept\n"},
        {R"("mass": 4, "friction": -1e39, "linearDamping": 1e39)", 0.25f, 0.5f, 0.0f,
         "physics: entity @: \"friction\" -inf is not finite; 0.5 kept\n"
         "physics: entity @: \"linearDamping\" inf is not finite; 0 kept\n"},
        {R"("mass": 0, "friction": -0.5, "linearDamping": 0.3)", 0.0f, -0.5f, 0.3f, ""},
    };
    for (const HostileBodyCase& c : cases) {
        SCOPED_TRACE(c.values);
        ::testing::internal::CaptureStderr();
        const Entity e = load(std::string(R"({"mesh": "data/rock.mesh", "shape": "box", "collisionGroup": "rock", )") +
                              c.values + "}");
        const std::string lines = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(world.alive(e));
        btRigidBody* body = physics.getBody(e);
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->getInvMass(), c.inverseMass);
        EXPECT_FLOAT_EQ(body->getFriction(), c.friction);
        EXPECT_FLOAT_EQ(body->getLinearDamping(), c.linearDamping);
        std::string expected = c.line;
        // The id is known only after spawning, so the expected text carries @ in its place. The id
        // is all digits, so each turn removes one @ and the loop ends.
        for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@')) {
            expected.replace(at, 1, std::to_string(e.getID()));
        }
        // Compares the whole output, so an extra line fails too, and the last case must write
        // nothing.
        EXPECT_EQ(lines, expected);
    }
}

}  // namespace
}  // namespace grelt
