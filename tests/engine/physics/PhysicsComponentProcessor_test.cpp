/*
 * Checks the life of physics bodies: how they are built from meshes, how they move together with
 * their entities, and how they are released. A test usually makes a world from JSON settings,
 * spawns and places an entity, and gives it a body, either from a description or from the
 * processor's factories. Stepping the simulation then carries the body's placement to the scene
 * graph, while edits to the scene graph move the body. The memory tests compare the global
 * allocator's live blocks before and after a world's life, so that world has to be gone before the
 * second count.
 */
#include "engine/physics/PhysicsComponentProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "PhysicsTestSupport.h"
#include "engine/physics/PhysicsComponentMotionState.h"
#include "engine/physics/PhysicsComponentMotionStateKinematic.h"
#include "engine/physics/PhysicsQueries.h"

namespace grelt {
namespace {

using test::makeBoxMesh;

// The group is empty by default, which is enough for tests where nothing has to collide. An
// unknown shape name leaves the description without a shape.
PhysicsComponentCreationParams paramsFor(const char* shape, float mass = 1.0f, const char* group = "") {
    PhysicsComponentCreationParams params;
    params.setShape(shape);
    params.mass = mass;
    params.groupId = Id(group);
    return params;
}

// Reads the body's own placement, that of the last substep. The scene graph may hold a slightly
// different, interpolated one.
glm::vec3 bodyPosition(const btRigidBody& body) {
    const btVector3& origin = body.getWorldTransform().getOrigin();
    return glm::vec3(origin.x(), origin.y(), origin.z());
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class PhysicsProcessorTest : public test::PhysicsTest {
protected:
    // The box has its corner at the origin, so its centre (1, 2, 3) is not the entity's position.
    // Its radius is given as 1, not taken from the corners, so a sphere made from it is easy to
    // predict.
    void SetUp() override { addMesh("box.mesh", makeBoxMesh(glm::vec3(0.0f), glm::vec3(2.0f, 4.0f, 6.0f), 1.0f)); }
};

TEST_F(PhysicsProcessorTest, ABodyFallsHalfGTSquaredInOneSecondAndItsNodeFollows) {
    WorldBuiltins builtins = makeBuiltins(R"({"gravity": [0, -10, 0]})");
    World world(builtins);
    auto& physics = world.physics();
    auto& graph = world.sceneGraph();
    const Entity e = world.spawn();
    graph.setPosition(e, glm::vec3(3.0f, 100.0f, -2.0f));
    physics.add(e, paramsFor("sphere"), Id("box.mesh"));
    ASSERT_NE(physics.getBody(e), nullptr);

    // Sixty updates make up one second.
    for (int frame = 0; frame < 60; ++frame) {
        world.update();
    }
    const float fallen = 100.0f - graph.getWorldPosition(e).y;
    // The exact fall is 5 units. Adding up substeps of 1/60 s gives a little more, 10 / 3600 * (60
    // * 61 / 2) = 5.08, which the tolerance of 0.1 allows.
    EXPECT_NEAR(fallen, 0.5f * 10.0f * 1.0f * 1.0f, 0.02f * 5.0f);
    EXPECT_NEAR(graph.getWorldPosition(e).x, 3.0f, 1e-4f);
    EXPECT_NEAR(graph.getWorldPosition(e).z, -2.0f, 1e-4f);
    // Body and node may be up to one substep apart. At about 10 units per second that is 10 / 60 =
    // 0.17.
    EXPECT_NEAR(bodyPosition(*physics.getBody(e)).y, graph.getWorldPosition(e).y, 0.2f);
}

// A frame holding a whole number of 1/60 s substeps gets exactly that many,
// every frame: in float the frame times are a hair off the multiples of the
// float 1/60, and a substep carried over would leave the simulation one
// substep behind the frame clock. Its substep listeners hear each one.
TEST_F(PhysicsProcessorTest, AFrameOfWholeSubstepsTakesThemAllEveryFrame) {
    WorldBuiltins builtins = makeBuiltins(R"({"gravity": [0, -10, 0]})");
    World world(builtins);
    auto& physics = world.physics();
    int ticks = 0;
    physics.addSubstepListener([&ticks](float seconds) {
        EXPECT_FLOAT_EQ(seconds, PhysicsComponentProcessor::kFixedTimeStep);
        ++ticks;
    });
    // Each time is a multiple of 1/60 s: 0.05 * 60 = 3 and 0.1 * 60 = 6. Thirty frames in a row
    // let small rounding errors add up, so a substep lost or gained later on is caught as well.
    const std::pair<float, int> frames[] = {{1.0f / 60.0f, 1}, {1.0f / 30.0f, 2}, {0.05f, 3}, {0.1f, 6}};
    for (const auto& [seconds, substeps] : frames) {
        for (int frame = 0; frame < 30; ++frame) {
            // Reset for each frame, because the total over all frames could be right while single
            // frames are not.
            ticks = 0;
            physics.stepSimulation(seconds);
            ASSERT_EQ(ticks, substeps) << seconds << " s, frame " << frame;
        }
    }
}

// Substep listeners are heard in the order they came, after the bodies have
// moved in that substep; one that goes, also from inside its own call, is
// not heard again, and one added meanwhile is heard from the next substep.
TEST_F(PhysicsProcessorTest, SubstepListenersHearEverySubstepAfterTheBodiesMoved) {
    WorldBuiltins builtins = makeBuiltins(R"({"gravity": [0, -10, 0]})");
    World world(builtins);
    auto& physics = world.physics();
    const Entity box = world.spawn();
    physics.add(box, paramsFor("sphere"), Id("box.mesh"));
    std::vector<std::string> heard;
    std::vector<float> heights;
    // Both ids are declared ahead of the listeners, which hold them by reference. Zero means not
    // yet added, which works because real ids are not zero.
    std::uint32_t once = 0;
    std::uint32_t late = 0;
    const std::uint32_t first = physics.addSubstepListener([&](float) {
        heard.push_back("first");
        heights.push_back(bodyPosition(*physics.getBody(box)).y);
        // Adds a listener while the listeners are being called, and just once. The processor must
        // cope with its list growing under it.
        if (late == 0) late = physics.addSubstepListener([&](float) { heard.push_back("late"); });
    });
    once = physics.addSubstepListener([&](float) {
        heard.push_back("once");
        // Removes the listener that is running at this moment.
        physics.removeSubstepListener(once);
    });
    EXPECT_NE(first, 0u);
    EXPECT_NE(once, first);
    physics.stepSimulation(1.0f / 30.0f);
    // 1/30 s is two substeps. In the first, "first" adds "late" and "once" removes itself; in the
    // second, "first" and "late" are heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "once", "first", "late"}));
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_LT(heights[0], 0.0f) << "the body had fallen when the first substep was heard";
    // The body is lower at the second call, so the listener runs after each substep and not once
    // at the end of the frame.
    EXPECT_LT(heights[1], heights[0]);
    heard.clear();
    physics.removeSubstepListener(first);
    // Removing an unknown id has no effect.
    physics.removeSubstepListener(12345);
    physics.stepSimulation(1.0f / 60.0f);
    EXPECT_EQ(heard, std::vector<std::string>{"late"});
}

TEST_F(PhysicsProcessorTest, SettingsGiveGravityAndTheBodiesTheirGroupBits) {
    WorldBuiltins builtins = makeBuiltins(R"({"gravity": [1, -2, 3],
        "collisionGroups": {"ship": ["asteroid"], "asteroid": ["ship", "asteroid"]}})");
    World world(builtins);
    auto& physics = world.physics();
    // Gravity is taken from the settings as a whole vector, not just its vertical part.
    const btVector3 gravity = physics.getPhysicsWorld()->getGravity();
    EXPECT_EQ(gravity, btVector3(1.0f, -2.0f, 3.0f));

    const Entity ship = world.spawn();
    const Entity rock = world.spawn();
    const Entity stray = world.spawn();
    physics.add(ship, paramsFor("box", 1.0f, "ship"), Id("box.mesh"));
    physics.add(rock, paramsFor("box", 1.0f, "asteroid"), Id("box.mesh"));
    physics.add(stray, paramsFor("box", 1.0f, "nebula"), Id("box.mesh"));
    // The asteroid group has bit 1 and the ship group bit 2, whatever their order in the settings.
    // A mask adds up the bits of the listed groups: the ship lists the asteroid, 1, and the
    // asteroid lists both, 2 + 1 = 3. The unknown group "nebula" still gets a body, but with no
    // bits, so the filter lets it meet nothing.
    const struct {
        Entity entity;
        int group;
        int mask;
    } cases[] = {{ship, 2, 1}, {rock, 1, 3}, {stray, 0, 0}};
    for (const auto& c : cases) {
        const btBroadphaseProxy* proxy = physics.getBody(c.entity)->getBroadphaseHandle();
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->m_collisionFilterGroup, c.group);
        EXPECT_EQ(proxy->m_collisionFilterMask, c.mask);
    }
}

TEST_F(PhysicsProcessorTest, EachShapeIsBuiltFromTheMeshAndTheEntityScale) {
    WorldBuiltins builtins = makeBuiltins();
    World world(builtins);
    auto& physics = world.physics();
    auto& graph = world.sceneGraph();

    const Entity box = world.spawn();
    graph.setPosition(box, glm::vec3(10.0f, 0.0f, 0.0f));
    physics.add(box, paramsFor("box"), Id("box.mesh"));
    auto* boxShape = dynamic_cast<btBoxShape*>(physics.getBody(box)->getCollisionShape());
    ASSERT_NE(boxShape, nullptr);
    // Bullet keeps a box's half extents reduced by the collision margin; this getter adds it back.
    // The 2 x 4 x 6 mesh then gives exactly 1, 2, 3.
    const btVector3 half = boxShape->getHalfExtentsWithMargin();
    expectNear(glm::vec3(half.x(), half.y(), half.z()), glm::vec3(1.0f, 2.0f, 3.0f));
    // Centred on the entity, not on the mesh's centre (1, 2, 3).
    btVector3 low, high;
    physics.getBody(box)->getAabb(low, high);
    EXPECT_NEAR((low.x() + high.x()) * 0.5f, 10.0f, 1e-4f);
    EXPECT_NEAR((low.y() + high.y()) * 0.5f, 0.0f, 1e-4f);

    const Entity sphere = world.spawn();
    // The scale is set before the body is added. The mesh radius of 1 times 2 gives a sphere of
    // radius 2.
    graph.setScale(sphere, 2.0f);
    physics.add(sphere, paramsFor("sphere"), Id("box.mesh"));
    auto* sphereShape = dynamic_cast<btSphereShape*>(physics.getBody(sphere)->getCollisionShape());
    ASSERT_NE(sphereShape, nullptr);
    EXPECT_NEAR(sphereShape->getRadius(), 2.0f, 1e-5f);

    const Entity hull = world.spawn();
    physics.add(hull, paramsFor("convex_hull"), Id("box.mesh"));
    auto* hullShape = dynamic_cast<btConvexHullShape*>(physics.getBody(hull)->getCollisionShape());
    ASSERT_NE(hullShape, nullptr);
    // The shape takes the mesh's ready-made hull points, one for one. The fixture holds a single
    // mesh here, so the first entry is the right one.
    EXPECT_EQ(hullShape->getNumPoints(), static_cast<int>(meshes.begin()->second->hull.size()));
    btVector3 hullLow, hullHigh;
    hullShape->getAabb(btTransform::getIdentity(), hullLow, hullHigh);
    // Finds the largest distance along z between two hull points. It is measured and not assumed,
    // as the hull may reach slightly beyond the mesh's depth of 6.
    float hullDepth = 0.0f;
    for (const glm::vec4& a : meshes.begin()->second->hull) {
        for (const glm::vec4& b : meshes.begin()->second->hull) {
            hullDepth = std::max(hullDepth, a.z - b.z);
        }
    }
    EXPECT_GT(hullDepth, 6.0f - 1e-4f);
    // Bullet pads a hull's box by its margin, on top of the points.
    EXPECT_GE(hullHigh.z() - hullLow.z(), hullDepth);
    EXPECT_LE(hullHigh.z() - hullLow.z(), hullDepth + 4.0f * hullShape->getMargin() + 1e-3f);

    const Entity fixed = world.spawn();
    // A triangle mesh with a bounding volume tree is meant for objects that do not move, hence the
    // mass of 0.
    physics.add(fixed, paramsFor("static_mesh", 0.0f), Id("box.mesh"));
    ASSERT_NE(physics.getBody(fixed), nullptr);
    EXPECT_NE(dynamic_cast<btBvhTriangleMeshShape*>(physics.getBody(fixed)->getCollisionShape()), nullptr);
    EXPECT_TRUE(physics.getBody(fixed)->isStaticObject());

    const Entity moving = world.spawn();
    // Scaled along z alone: the depth of 6 becomes 3, and the tolerance below leaves room for the
    // margin.
    graph.setScale(moving, glm::vec3(1.0f, 1.0f, 0.5f));
    physics.add(moving, paramsFor("dynamic_mesh"), Id("box.mesh"));
    auto* gimpact = dynamic_cast<btGImpactMeshShape*>(physics.getBody(moving)->getCollisionShape());
    ASSERT_NE(gimpact, nullptr);
    btVector3 meshLow, meshHigh;
    gimpact->getAabb(btTransform::getIdentity(), meshLow, meshHigh);
    EXPECT_NEAR(meshHigh.z() - meshLow.z(), 3.0f, 0.1f);  // bounds recomputed after scaling
}

TEST_F(PhysicsProcessorTest, TriangleMeshShapesKeepTheirMeshAlive) {
    WorldBuiltins builtins = makeBuiltins(R"({"gravity": [0, -10, 0], "collisionGroups": {"a": ["a"]}})");
    World world(builtins);
    auto& physics = world.physics();
    auto& graph = world.sceneGraph();
    addMesh("ground.mesh", makeBoxMesh(glm::vec3(-10.0f, -1.0f, -10.0f), glm::vec3(10.0f, 0.0f, 10.0f)));
    addMesh("rock.mesh", makeBoxMesh(glm::vec3(-1.0f), glm::vec3(1.0f)));
    // Weak pointers watch the meshes without keeping them alive, so what remains after the map is
    // cleared is held by the shapes.
    std::weak_ptr<test::TestMesh> ground = meshes[Id("ground.mesh").getId()];
    std::weak_ptr<test::TestMesh> rock = meshes[Id("rock.mesh").getId()];

    const Entity floor = world.spawn();
    // The top of the ground lies at y = 0, so a resting body's height equals its half height or
    // radius.
    physics.add(floor, paramsFor("static_mesh", 0.0f, "a"), Id("ground.mesh"));
    const Entity tumbler = world.spawn();
    graph.setPosition(tumbler, glm::vec3(0.0f, 3.0f, 0.0f));
    physics.add(tumbler, paramsFor("dynamic_mesh", 1.0f, "a"), Id("rock.mesh"));
    const Entity ball = world.spawn();
    graph.setPosition(ball, glm::vec3(5.0f, 3.0f, 0.0f));
    // Made from the same mesh as the tumbler, but a sphere needs just its radius. This body is
    // still alive when the mesh is expected to go.
    physics.add(ball, paramsFor("sphere", 1.0f, "a"), Id("rock.mesh"));

    // The meshes are unloaded; the bodies still collide against their
    // triangles (a freed array would be read here).
    meshes.clear();
    EXPECT_FALSE(ground.expired());
    EXPECT_FALSE(rock.expired());
    // 1.5 seconds is enough to land: the tumbler's fall from 3 to 1 takes about sqrt(2 * 2 / 10) =
    // 0.63 s.
    for (int i = 0; i < 90; ++i) {
        world.update();
    }
    EXPECT_NEAR(graph.getWorldPosition(tumbler).y, 1.0f, 0.15f);
    EXPECT_NEAR(graph.getWorldPosition(ball).y, std::sqrt(3.0f), 0.15f);  // the box's half diagonal

    // A shape that does not use the triangles does not hold the mesh.
    world.destroy(tumbler);
    EXPECT_TRUE(rock.expired());
    // The floor's shape is the last holder of the ground mesh.
    world.destroy(floor);
    EXPECT_TRUE(ground.expired());
}

TEST_F(PhysicsProcessorTest, NoShapeGivesARecordWithoutABody) {
    WorldBuiltins builtins = makeBuiltins();
    World world(builtins);
    auto& physics = world.physics();
    // The first three cases fail on the shape's name, the last on a mesh that does not exist.
    const struct {
        const char* shape;
        const char* mesh;
    } cases[] = {{"Box", "box.mesh"}, {"cylinder", "box.mesh"}, {"", "box.mesh"}, {"box", "missing.mesh"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        const Entity e = world.spawn();
        physics.add(e, paramsFor(c.shape), Id(c.mesh));
        // The entity keeps its record although there is no body, so callers have to check the body
        // for null even when has() is true.
        EXPECT_TRUE(physics.has(e));
        EXPECT_EQ(physics.getBody(e), nullptr);
        world.destroy(e);
        EXPECT_FALSE(physics.has(e));
    }
    PhysicsComponentCreationParams outOfRange;
    // A code outside the list of shapes, set directly because setShape() cannot produce it.
    outOfRange.shape = 9;
    const Entity e = world.spawn();
    physics.add(e, outOfRange, Id("box.mesh"));
    EXPECT_EQ(physics.getBody(e), nullptr);
    // None of the attempts has left an object in Bullet's world.
    EXPECT_EQ(physics.getPhysicsWorld()->getNumCollisionObjects(), 0);
}

TEST_F(PhysicsProcessorTest, NearZeroMassGetsZeroInertiaAndZeroMassIsStatic) {
    WorldBuiltins builtins = makeBuiltins();
    World world(builtins);
    auto& physics = world.physics();
    // A mass of exactly 0 means a static body. The tiny mass also gets no inertia, but its body
    // stays dynamic.
    const float masses[] = {0.0f, 1e-8f};
    for (float mass : masses) {
        const Entity e = world.spawn();
        physics.add(e, paramsFor("box", mass), Id("box.mesh"));
        ASSERT_NE(physics.getBody(e), nullptr);
        EXPECT_EQ(physics.getBody(e)->getLocalInertia(), btVector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(physics.getBody(e)->isStaticObject(), mass == 0.0f);
    }
}

TEST_F(PhysicsProcessorTest, CreationParametersReachTheBody) {
    WorldBuiltins builtins = makeBuiltins();
    World world(builtins);
    auto& physics = world.physics();
    // Each value differs from its default, so one that is not passed on shows up below.
    PhysicsComponentCreationParams params = paramsFor("sphere", 2.0f);
    params.friction = 0.25f;
    params.restitution = 0.75f;
    params.linearDamping = 0.1f;
    params.angularDamping = 0.2f;
    params.disableDeactivation = true;
    params.noContactResponse = true;
    const Entity e = world.spawn();
    physics.add(e, params, Id("box.mesh"));
    const btRigidBody* body = physics.getBody(e);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->getFriction(), 0.25f);
    EXPECT_FLOAT_EQ(body->getRestitution(), 0.75f);
    EXPECT_FLOAT_EQ(body->getLinearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(body->getAngularDamping(), 0.2f);
    EXPECT_FLOAT_EQ(body->getInvMass(), 0.5f);
    EXPECT_EQ(body->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_TRUE(body->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // The entity's id travels in the body's user index, which is how a collision object leads back
    // to its entity; the user pointer is left unused.
    EXPECT_EQ(body->getUserIndex(), static_cast<int>(e.getID()));
    EXPECT_EQ(body->getUserPointer(), nullptr);
}

TEST_F(PhysicsProcessorTest, SceneGraphMovesTheBodyAndTeleportsKeepVelocityAndSleep) {
    WorldBuiltins builtins = makeBuiltins();
    World world(builtins);
    auto& physics = world.physics();
    auto& graph = world.sceneGraph();
    const Entity e = world.spawn();
    physics.add(e, paramsFor("box"), Id("box.mesh"));
    btRigidBody* body = physics.getBody(e);
    // The body is given a speed and then put to sleep by hand. The teleport must leave both as
    // they are.
    body->setLinearVelocity(btVector3(1.0f, 0.0f, 0.0f));
    body->setActivationState(ISLAND_SLEEPING);
    const int revision = body->getUpdateRevisionInternal();

    graph.setPosition(e, glm::vec3(4.0f, 5.0f, 6.0f));
    expectNear(bodyPosition(*body), glm::vec3(4.0f, 5.0f, 6.0f));
    // Bullet raises this counter whenever a transform is set. Two steps stand for the world
    // transform and the interpolation transform, and show that nothing else was written.
    EXPECT_EQ(body->getUpdateRevisionInternal(), revision + 2);
    EXPECT_EQ(body->getActivationState(), ISLAND_SLEEPING);
    EXPECT_EQ(body->getLinearVelocity(), btVector3(1.0f, 0.0f, 0.0f));
    // The interpolated transform has to move too. Bullet passes that one to the motion state, so a
    // stale value would carry the entity back to its old place.
    const btVector3& interpolated = body->getInterpolationWorldTransform().getOrigin();
    EXPECT_EQ(interpolated, btVector3(4.0f, 5.0f, 6.0f));

    graph.rotateYaw(e, 90.0f);
    // A quarter turn about y takes the forward direction -z to -x, and leaves the position as it
    // was.
    const btVector3 forward = body->getWorldTransform().getBasis() * btVector3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(forward.x(), -1.0f, 1e-5f);
    expectNear(bodyPosition(*body), glm::vec3(4.0f, 5.0f, 6.0f));

    // A quaternion of length 2 still turns the body, by the same rotation.
    physics.teleportOrientation(e, glm::quat(0.0f, 0.0f, 2.0f, 0.0f));
    // The quaternion stands for a half turn about y, so +x ends up at -x with its length still 1.
    const btVector3 turned = body->getWorldTransform().getBasis() * btVector3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(turned.x(), -1.0f, 1e-5f);

    // No body, no record: nothing happens.
    const Entity bare = world.spawn();
    physics.teleportPosition(bare, glm::vec3(1.0f));
    physics.teleportOrientation(bare, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(physics.has(bare));
}

TEST_F(PhysicsProcessorTest, FactoriesBuildShapesBodiesAndMotionStates) {
    WorldBuiltins builtins = makeBuiltins(R"({"collisionGroups": {"pickup": ["pickup"]}})");
    World world(builtins);
    auto& physics = world.physics();
    // The axis is 0, 1 or 2 for x, y and z; anything else gives null.
    EXPECT_EQ(physics.createCapsuleShape(3, 1.0f, 2.0f), nullptr);
    EXPECT_EQ(physics.createCapsuleShape(-1, 1.0f, 2.0f), nullptr);
    btCollisionShape* capsules[] = {physics.createCapsuleShape(0, 1.0f, 2.0f), physics.createCapsuleShape(1, 1.0f, 2.0f),
                                    physics.createCapsuleShape(2, 1.0f, 2.0f)};
    EXPECT_NE(dynamic_cast<btCapsuleShapeX*>(capsules[0]), nullptr);
    EXPECT_NE(dynamic_cast<btCapsuleShape*>(capsules[1]), nullptr);
    EXPECT_NE(dynamic_cast<btCapsuleShapeZ*>(capsules[2]), nullptr);
    for (int axis = 0; axis < 3; ++axis) {
        // btCapsuleShape is the base class of the other two, so the cast above does not prove the
        // y capsule. The axis does.
        EXPECT_EQ(static_cast<btCapsuleShape*>(capsules[axis])->getUpAxis(), axis);
    }

    const Entity e = world.spawn();
    // Placed before the body is made, because the body takes its starting transform from the
    // motion state, which reads the entity.
    world.sceneGraph().setPosition(e, glm::vec3(0.0f, 7.0f, 0.0f));
    btSphereShape* sphere = physics.createSphereShape(0.5f);
    btVector3 inertia;
    sphere->calculateLocalInertia(1.0f, inertia);
    btRigidBody* body = physics.createRigidBody({1.0f, physics.createMotionState(e), sphere, inertia});
    EXPECT_NEAR(body->getWorldTransform().getOrigin().y(), 7.0f, 1e-5f);
    // Only now does the body belong to the entity: the record is made and the entity's id and
    // group bits are set.
    EXPECT_TRUE(physics.addBody(e, body, Id("pickup")));
    EXPECT_EQ(physics.getBody(e), body);
    EXPECT_EQ(body->getUserIndex(), static_cast<int>(e.getID()));
    EXPECT_EQ(body->getBroadphaseHandle()->m_collisionFilterGroup, 1);

    // Shapes made but never handed over are the caller's to release; the
    // processor's allocator takes them back.
    for (btCollisionShape* shape : capsules) {
        // The destructor is called by hand because dealloc() merely gives back the memory.
        shape->~btCollisionShape();
        physics.allocator().dealloc(shape);
    }
}

TEST_F(PhysicsProcessorTest, KinematicBodiesFollowTheirEntity) {
    WorldBuiltins builtins = makeBuiltins(R"({"gravity": [0, -10, 0]})");
    World world(builtins);
    auto& physics = world.physics();
    auto& graph = world.sceneGraph();
    const Entity e = world.spawn();
    btRigidBody* body = physics.createRigidBody(
        {0.0f, physics.createKinematicMotionState(e), physics.createBoxShape(glm::vec3(1.0f)), btVector3(0, 0, 0)});
    // The kinematic flag is set before the body enters the world, so that it is already treated as
    // kinematic when it is added.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet reads the motion state of a kinematic body only while it is awake, so it must not
    // fall asleep.
    body->setActivationState(DISABLE_DEACTIVATION);
    ASSERT_TRUE(physics.addBodyWithMask(e, body, 1, 1));
    // Moved behind the processor's back: only the motion state tells.
    graph.setPosition(e, glm::vec3(0.0f, 3.0f, 0.0f));
    // Puts the body back at the origin, away from its entity. The height of 3 found after the step
    // can then have come only through the motion state.
    body->setWorldTransform(btTransform::getIdentity());
    physics.stepSimulation(1.0f / 60.0f);
    EXPECT_NEAR(body->getWorldTransform().getOrigin().y(), 3.0f, 1e-5f);
    // The entity keeps its place: neither gravity nor the displaced body pulls it along.
    EXPECT_NEAR(graph.getWorldPosition(e).y, 3.0f, 1e-5f);
}

TEST_F(PhysicsProcessorTest, AddBodyWithMaskRefusesASecondBodyForAnEntity) {
    WorldBuiltins builtins = makeBuiltins();
    World world(builtins);
    auto& physics = world.physics();
    const Entity e = world.spawn();
    physics.add(e, paramsFor("sphere"), Id("box.mesh"));
    btRigidBody* first = physics.getBody(e);
    btRigidBody* second = physics.createRigidBody(
        {1.0f, physics.createMotionState(e), physics.createSphereShape(1.0f), btVector3(1, 1, 1)});
    // An entity has one body at most. The second is turned away before it reaches Bullet's world,
    // and the first stays in place.
    EXPECT_FALSE(physics.addBodyWithMask(e, second, 1, 1));
    EXPECT_FALSE(second->isInWorld());
    EXPECT_EQ(physics.getBody(e), first);
    EXPECT_EQ(physics.getPhysicsWorld()->getNumCollisionObjects(), 1);
    // The refused body stays usable for its caller.
    second->applyCentralImpulse(btVector3(1.0f, 0.0f, 0.0f));
    // An impulse of 1 on a mass of 1 gives a speed of 1. The call works on the body's own memory,
    // which must not have been released by the refusal.
    EXPECT_EQ(second->getLinearVelocity(), btVector3(1.0f, 0.0f, 0.0f));
}

TEST_F(PhysicsProcessorTest, ABodyAddedWithAnUnknownGroupDoesNotLeak) {
    MallocAllocator& allocator = *getGlobalAllocator();
    {
        // Anything Bullet keeps for the process is set up before counting.
        WorldBuiltins builtins = makeBuiltins();
        World warmUp(builtins);
        warmUp.physics().add(warmUp.spawn(), paramsFor("box"), Id("box.mesh"));
        warmUp.physics().stepSimulation(0.1f);
    }
    // Counted after the warm-up world is gone, so that what is left belongs to the process and not
    // to a world.
    const std::uint32_t before = allocator.getLiveBlockCount();
    {
        // The group is known but lists no partners. That is enough for a body to be accepted.
        WorldBuiltins builtins = makeBuiltins(R"({"collisionGroups": {"powerup": []}})");
        World world(builtins);
        auto& physics = world.physics();
        const Entity e = world.spawn();
        btRigidBody* body = physics.createRigidBody(
            {1.0f, physics.createMotionState(e), physics.createSphereShape(0.1f), btVector3(1, 1, 1)});
        // Unlike add(), which takes a body with an unknown group, this call refuses it and makes
        // no record.
        EXPECT_FALSE(physics.addBody(e, body, Id("no_such_group")));
        EXPECT_FALSE(physics.has(e));
        EXPECT_FALSE(body->isInWorld());
        EXPECT_EQ(physics.getPhysicsWorld()->getNumCollisionObjects(), 0);
        // Handing the same body over again under a known group works and
        // does not release it twice.
        EXPECT_TRUE(physics.addBody(e, body, Id("powerup")));
        EXPECT_EQ(physics.getBody(e), body);

        const Entity other = world.spawn();
        // This body is never accepted and the test keeps no pointer to it. The final count shows
        // that the processor released it together with the world.
        EXPECT_FALSE(physics.addBody(other, physics.createRigidBody({1.0f, physics.createMotionState(other),
                                                                     physics.createBoxShape(glm::vec3(1.0f)),
                                                                     btVector3(1, 1, 1)}),
                                     Id("")));
        physics.stepSimulation(0.1f);
    }
    // Has to stand outside the inner block, where world, bodies and refused bodies are all gone.
    EXPECT_EQ(allocator.getLiveBlockCount(), before);
}

TEST_F(PhysicsProcessorTest, BulletObjectsComeFromTheEngineAllocatorAndAllGoBack) {
    MallocAllocator& allocator = *getGlobalAllocator();
    {
        WorldBuiltins builtins = makeBuiltins();
        World warmUp(builtins);
        warmUp.physics().add(warmUp.spawn(), paramsFor("dynamic_mesh"), Id("box.mesh"));
        warmUp.physics().stepSimulation(0.1f);
    }
    const std::uint32_t before = allocator.getLiveBlockCount();
    {
        WorldBuiltins builtins = makeBuiltins(R"({"gravity": [0, -10, 0]})");
        World world(builtins);
        // Taken with the world already standing, so the later rise is due to the bodies and not to
        // Bullet's world itself.
        const std::uint32_t empty = allocator.getLiveBlockCount();
        EXPECT_GT(empty, before);
        auto& physics = world.physics();
        const char* shapes[] = {"box", "sphere", "convex_hull", "static_mesh", "dynamic_mesh"};
        for (const char* shape : shapes) {
            const Entity e = world.spawn();
            // One body of each kind, since every shape has its own memory to give back; the static
            // mesh gets a mass of 0.
            physics.add(e, paramsFor(shape, std::string(shape) == "static_mesh" ? 0.0f : 1.0f), Id("box.mesh"));
        }
        EXPECT_GT(allocator.getLiveBlockCount(), empty);
        // A ghost object left in the world is released with it; its shape
        // is its owner's.
        auto* ghost = new btGhostObject();
        // The shape lives on the stack, so releasing the ghost must not touch it.
        btSphereShape ghostShape(1.0f);
        ghost->setCollisionShape(&ghostShape);
        physics.getPhysicsWorld()->addCollisionObject(ghost);
        for (int i = 0; i < 30; ++i) {
            world.update();
        }
        // An entity without a body also has to pass through the removal without trouble.
        world.destroy(world.spawn());
        // Torn down explicitly while the ghost's shape still exists. At the end of the block the
        // shape, declared later, would go before the world.
        world.destroyWorld();
    }
    EXPECT_EQ(allocator.getLiveBlockCount(), before);
}

TEST_F(PhysicsProcessorTest, RemovingAnEntityReleasesItsBodyAndItsConstraints) {
    WorldBuiltins builtins = makeBuiltins(R"({"gravity": [0, -10, 0], "collisionGroups": {"a": []}})");
    World world(builtins);
    auto& physics = world.physics();
    auto& graph = world.sceneGraph();
    const Entity anchor = world.spawn();
    const Entity bob = world.spawn();
    graph.setPosition(bob, glm::vec3(2.0f, 0.0f, 0.0f));
    // The two spheres have radius 1 and start 2 apart, so they touch. Their group lists no
    // partners, which keeps contacts from disturbing the swing.
    physics.add(anchor, paramsFor("sphere", 0.0f, "a"), Id("box.mesh"));
    physics.add(bob, paramsFor("sphere", 1.0f, "a"), Id("box.mesh"));
    // A pendulum about the z axis through the anchor.
    btHingeConstraint hinge(*physics.getBody(anchor), *physics.getBody(bob), btVector3(0, 0, 0),
                            btVector3(-2.0f, 0.0f, 0.0f), btVector3(0, 0, 1), btVector3(0, 0, 1));
    // Bullet's world keeps a pointer to the hinge, which lives on the stack. The flag turns off
    // collisions between the two linked bodies.
    physics.getPhysicsWorld()->addConstraint(&hinge, true);
    for (int i = 0; i < 30; ++i) {
        world.update();
    }
    // The anchor sits at the origin, so the bob's distance from it is the pendulum's length. It
    // must stay 2 while the bob drops, with no drift along the hinge axis.
    const glm::vec3 swung = graph.getWorldPosition(bob);
    EXPECT_LT(swung.y, -0.5f);
    EXPECT_NEAR(glm::length(swung), 2.0f, 0.05f);
    EXPECT_NEAR(swung.z, 0.0f, 1e-3f);

    // The hinge refers to both bodies, so it has to leave the world before either is freed. It is
    // taken out but not deleted, being the test's own.
    world.destroy(anchor);
    EXPECT_EQ(physics.getPhysicsWorld()->getNumConstraints(), 0);
    // The bob stays, now free of the hinge.
    EXPECT_EQ(physics.getPhysicsWorld()->getNumCollisionObjects(), 1);
    world.update();  // would reach the freed anchor through the hinge
    world.destroy(bob);
    EXPECT_EQ(physics.getPhysicsWorld()->getNumCollisionObjects(), 0);
}

TEST_F(PhysicsProcessorTest, GhostObjectsSeeTheBodiesThatOverlapThem) {
    WorldBuiltins builtins = makeBuiltins(R"({"collisionGroups": {"a": ["a"]}})");
    World world(builtins);
    auto& physics = world.physics();
    const Entity inside = world.spawn();
    const Entity outside = world.spawn();
    world.sceneGraph().setPosition(outside, glm::vec3(50.0f, 0.0f, 0.0f));
    physics.add(inside, paramsFor("sphere", 1.0f, "a"), Id("box.mesh"));
    physics.add(outside, paramsFor("sphere", 1.0f, "a"), Id("box.mesh"));

    btGhostObject ghost;
    btSphereShape shape(2.0f);
    ghost.setCollisionShape(&shape);
    // The ghost reports what it overlaps but does not push it away.
    ghost.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Group and mask 1 match the bit of "a", the only group in the settings, so the filter lets
    // the pair through.
    physics.getPhysicsWorld()->addCollisionObject(&ghost, 1, 1);
    physics.stepSimulation(1.0f / 60.0f);
    // The ghost of radius 2 at the origin reaches the first body and not the one 50 units away.
    // Bullet fills this list only if a ghost pair callback is set on its pair cache; the test sets
    // none, so it relies on the processor for that.
    ASSERT_EQ(ghost.getNumOverlappingObjects(), 1);
    EXPECT_EQ(entityOfCollisionObject(ghost.getOverlappingObject(0)), inside);
    // The ghost is on the stack and goes before the world does. It has to be taken out first,
    // because a world releases the ghost objects left in it.
    physics.getPhysicsWorld()->removeCollisionObject(&ghost);
}

}  // namespace
}  // namespace grelt
