#include "engine/physics/PhysicsComponentLoader.h"

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace grelt {
namespace {

class PhysicsLoaderTest : public test::PhysicsTest {
protected:
    void SetUp() override { addMesh("data/rock.mesh", test::makeBoxMesh(glm::vec3(-1.0f), glm::vec3(1.0f))); }

    Entity load(const std::string& data) {
        return world.spawnFromJson(
            JsonUtils::fromString(R"({"components": [{"type": "physics", "data": )" + data + "}]}"));
    }

    WorldBuiltins builtins = makeBuiltins(R"({"collisionGroups": {"rock": ["rock"]}})");
    World world{builtins};
    PhysicsComponentProcessor& physics = world.physics();
};

TEST_F(PhysicsLoaderTest, AnEntityFileGivesABodyFromItsMesh) {
    const Entity e = load(R"({"mesh": "data/rock.mesh", "shape": "box", "mass": 3, "collisionGroup": "rock"})");
    ASSERT_TRUE(world.alive(e));
    btRigidBody* body = physics.getBody(e);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->getInvMass(), 1.0f / 3.0f);
    EXPECT_EQ(body->getBroadphaseHandle()->m_collisionFilterGroup, 1);
}

TEST_F(PhysicsLoaderTest, ACapitalisedShapeGivesARecordWithoutABody) {
    const Entity e = load(R"({"mesh": "data/rock.mesh", "shape": "Box", "collisionGroup": "rock"})");
    ASSERT_TRUE(world.alive(e));
    EXPECT_TRUE(physics.has(e));
    EXPECT_EQ(physics.getBody(e), nullptr);
}

TEST_F(PhysicsLoaderTest, WithoutAMeshTheComponentIsSkipped) {
    const Entity e = load(R"({"shape": "box", "collisionGroup": "rock"})");
    ASSERT_TRUE(world.alive(e));
    EXPECT_FALSE(physics.has(e));
}

TEST_F(PhysicsLoaderTest, AMissingCollisionGroupDropsTheEntity) {
    const int before = world.getEntitiesCount();
    const Entity e = load(R"({"mesh": "data/rock.mesh", "shape": "box"})");
    EXPECT_FALSE(e.isValid());
    EXPECT_EQ(world.getEntitiesCount(), before);
    EXPECT_EQ(physics.size(), 0u);
}

}  // namespace
}  // namespace grelt
