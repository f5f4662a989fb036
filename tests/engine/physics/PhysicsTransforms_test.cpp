/*
 * Checks the conversions between quaternions, Bullet transforms and the scene graph's body
 * transforms. Two tests work on plain values; the third sends a world placement through a parent's
 * frame into the scene graph and reads it back, which ties the conversions together.
 */
#include "engine/physics/PhysicsTransforms.h"

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace grelt {
namespace {

void expectBasisNear(const btMatrix3x3& actual, const btMatrix3x3& expected) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(actual[r][c], expected[r][c], 1e-5f) << r << "," << c;
        }
    }
}

TEST(PhysicsTransforms, BasisFromQuaternionToleratesAnyLength) {
    // A quarter turn about z, at unit length and scaled by 3.
    const float h = 0.70710678f;
    // Rows are given one after another, so the first column (0, 1, 0) is where the x axis lands.
    // The glm constructor takes w first, so the quaternions below set w and z.
    const btMatrix3x3 quarter(0, -1, 0, 1, 0, 0, 0, 0, 1);
    expectBasisNear(physicstransforms::basisFromQuaternion(glm::quat(h, 0.0f, 0.0f, h)), quarter);
    expectBasisNear(physicstransforms::basisFromQuaternion(glm::quat(3 * h, 0.0f, 0.0f, 3 * h)), quarter);
    // A zero quaternion cannot be normalised, so it has to be caught and turned into the identity.
    expectBasisNear(physicstransforms::basisFromQuaternion(glm::quat(0.0f, 0.0f, 0.0f, 0.0f)),
                    btMatrix3x3::getIdentity());
}

TEST(PhysicsTransforms, BodyTransformLayoutIsRowsThenOrigin) {
    // Nine different values make a swap of rows and columns visible: basis[0][1] is 2 here and
    // would be 4 if transposed.
    const btTransform transform(btMatrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9), btVector3(10, 11, 12));
    const BodyTransform body = physicstransforms::toBodyTransform(transform);
    EXPECT_EQ(body.basis[0][1], 2.0f);
    EXPECT_EQ(body.basis[1][0], 4.0f);
    EXPECT_EQ(body.basis[2][2], 9.0f);
    EXPECT_EQ(body.origin[0], 10.0f);
    EXPECT_EQ(body.origin[2], 12.0f);
}

// The base fixture installs the Bullet allocator before the world is built.
class ParentFrameTest : public test::PhysicsTest {};

TEST_F(ParentFrameTest, ComposingWithTheParentGivesTheWorldPlacementBack) {
    WorldBuiltins builtins = makeBuiltins();
    World world(builtins);
    auto& graph = world.sceneGraph();
    const Entity parent = world.spawn();
    const Entity child = world.spawn();
    graph.setPosition(parent, glm::vec3(1.0f, 2.0f, 3.0f));
    graph.setOrientation2(parent, glm::vec3(30.0f, 45.0f, 60.0f));
    // The scale is equal on all axes; unequal scales above a rotated child would shear it, and no
    // pure rotation could match the target.
    graph.setScale(parent, glm::vec3(2.0f, 2.0f, 2.0f));
    graph.attachChild(parent, child);

    const btTransform target(btQuaternion(btVector3(0, 1, 1).normalized(), 0.7f), btVector3(-4.0f, 5.0f, 6.0f));
    const btTransform local = physicstransforms::toParentFrame(graph, parent, target);
    graph.setTransformFromPhysics(child, physicstransforms::toBodyTransform(local));

    const glm::vec3 placed = graph.getWorldPosition(child);
    EXPECT_NEAR(placed.x, -4.0f, 1e-4f);
    EXPECT_NEAR(placed.y, 5.0f, 1e-4f);
    EXPECT_NEAR(placed.z, 6.0f, 1e-4f);
    // The target basis is a pure rotation, so this also shows that the parent's scale of 2 does
    // not leak into the result.
    const btTransform seen = physicstransforms::entityWorldTransform(world, child);
    expectBasisNear(seen.getBasis(), target.getBasis());
}

}  // namespace
}  // namespace grelt
