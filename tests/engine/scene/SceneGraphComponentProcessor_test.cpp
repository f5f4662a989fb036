/*
 * Tests the tree of entity placements: local and world transforms, parent links, names, and the
 * exchange of positions with a physics processor. A change to an entity's local placement is
 * carried to its descendants at once, so the tests read world values without an update. Moves and
 * turns made through the graph are also sent to a fake physics processor that logs them, while
 * placements coming from physics must not be sent back. Tests that count teleports clear the log
 * after their set-up.
 */
#include "engine/scene/SceneGraphComponentProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/PhysicsBodySync.h"
#include "engine/scene/SceneComponents.h"
#include "engine/world/World.h"

namespace grelt {
namespace {

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectNear(const glm::quat& actual, const glm::quat& expected, float tolerance = 1e-4f) {
    // q and -q are the same rotation.
    const float sign = glm::dot(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x * sign, expected.x, tolerance);
    EXPECT_NEAR(actual.y * sign, expected.y, tolerance);
    EXPECT_NEAR(actual.z * sign, expected.z, tolerance);
    EXPECT_NEAR(actual.w * sign, expected.w, tolerance);
}

// Stands in for the physics processor: every entity has a body, and
// teleports are logged.
class FakePhysics : public EntityComponentProcessor, public PhysicsBodySync {
public:
    void update(float) override {}
    void draw(RenderQueue&) override {}
    bool has(Entity) const override { return true; }
    void remove(Entity) override {}
    void teleportPosition(Entity, const glm::vec3& position) override { positions.push_back(position); }
    void teleportOrientation(Entity, const glm::quat& orientation) override { orientations.push_back(orientation); }

    std::vector<glm::vec3> positions;
    std::vector<glm::quat> orientations;
};

WorldBuiltins sceneWithFakePhysics() {
    WorldBuiltins builtins;
    registerSceneComponents(builtins);
    // Fills the physics slot on top of the normal scene set-up. The factory runs for a world built
    // from these builtins, so each such world gets its own log.
    builtins.setProcessor(BuiltinProcessor::Physics, [](World&) { return std::make_unique<FakePhysics>(); });
    return builtins;
}

class SceneGraphTest : public ::testing::Test {
protected:
    // The order of these members matters: the world is built from builtins, and the two references
    // are then taken from the world.
    WorldBuiltins builtins = sceneWithFakePhysics();
    World world{builtins};
    SceneGraphComponentProcessor& graph = world.sceneGraph();
    FakePhysics& physics = world.physics<FakePhysics>();
};

TEST_F(SceneGraphTest, NewEntityHasTheIdentityPlacement) {
    const Entity e = world.spawn();
    expectNear(graph.getWorldPosition(e), glm::vec3(0.0f));
    expectNear(graph.getLocalScale(e), glm::vec3(1.0f));
    expectNear(graph.getWorldOrientation(e), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(graph.getParent(e).isValid());
    EXPECT_TRUE(graph.getName(e).empty());
    EXPECT_EQ(graph.getWorldTransform(e), glm::mat4(1.0f));
}

TEST_F(SceneGraphTest, ChildComposesWithItsScaledParentAndDetachesToItsLocalPlacement) {
    const Entity parent = world.spawn();
    const Entity child = world.spawn();
    graph.setPosition(parent, glm::vec3(10.0f, 0.0f, 0.0f));
    graph.setScale(parent, 2.0f);
    // Set while the child is still a root. Attaching keeps this as the local position and reads it
    // in the parent's space from then on: 10 + 2 * 1 = 12.
    graph.setPosition(child, glm::vec3(1.0f, 0.0f, 0.0f));

    graph.attachChild(parent, child);
    expectNear(graph.getWorldPosition(child), glm::vec3(12.0f, 0.0f, 0.0f));
    expectNear(graph.getWorldTransformRecord(child).scale, glm::vec3(2.0f));
    expectNear(glm::vec3(graph.getWorldTransform(child)[3]), glm::vec3(12.0f, 0.0f, 0.0f));
    EXPECT_EQ(graph.getParent(child), parent);
    EXPECT_EQ(graph.getChildren(parent), std::vector<Entity>{child});

    // The world placement is not preserved on detaching. The local position (1, 0, 0) simply
    // becomes the world position, so the child jumps from x = 12 to x = 1.
    graph.detachChild(parent, child);
    expectNear(graph.getWorldPosition(child), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(graph.getParent(child).isValid());
    EXPECT_TRUE(graph.getChildren(parent).empty());
}

TEST_F(SceneGraphTest, DescendantsFollowAParentChangeAtOnce) {
    const Entity root = world.spawn();
    const Entity child = world.spawn();
    const Entity grandchild = world.spawn();
    graph.attachChild(root, child);
    graph.attachChild(child, grandchild);
    graph.setPosition(child, glm::vec3(1.0f, 0.0f, 0.0f));
    graph.setPosition(grandchild, glm::vec3(0.0f, 0.0f, -2.0f));

    // The child's offset (1, 0, 0) turns into (0, 0, -1) and the grandchild's (0, 0, -2) into (-2,
    // 0, 0). With the lift of 5 the child lands at (0, 5, -1), and the grandchild adds its own
    // offset to that.
    graph.rotateYaw(root, 90.0f);
    graph.translate(root, glm::vec3(0.0f, 5.0f, 0.0f));

    // Yaw 90 turns +x to -z and -z to -x.
    expectNear(graph.getWorldPosition(child), glm::vec3(0.0f, 5.0f, -1.0f));
    expectNear(graph.getWorldPosition(grandchild), glm::vec3(-2.0f, 5.0f, -1.0f));
    expectNear(graph.getWorldOrientation(grandchild), graph.getWorldOrientation(root));
    expectNear(graph.getWorldDirection(grandchild), glm::vec3(-1.0f, 0.0f, 0.0f));
}

TEST_F(SceneGraphTest, AttachingAChildThatHasAParentChangesNothing) {
    const Entity first = world.spawn();
    const Entity second = world.spawn();
    const Entity child = world.spawn();
    graph.attachChild(first, child);
    // Refused because the child already has a parent; to move it, a caller must detach it first.
    // The repeated call below must not list it twice either.
    graph.attachChild(second, child);
    graph.attachChild(first, child);
    EXPECT_EQ(graph.getParent(child), first);
    EXPECT_EQ(graph.getChildren(first).size(), 1u);
    EXPECT_TRUE(graph.getChildren(second).empty());
}

TEST_F(SceneGraphTest, AttachingUnderItselfOrADescendantIsRefused) {
    const Entity a = world.spawn();
    const Entity b = world.spawn();
    const Entity c = world.spawn();
    graph.attachChild(a, b);
    graph.attachChild(b, c);

    // c is a descendant of a, so this link would close a loop, and then no root would be left from
    // which to work out world placements.
    graph.attachChild(c, a);
    graph.attachChild(a, a);
    // The list form has to check its entries one by one: a is an ancestor of c, and c is the
    // parent itself.
    graph.attachChildren(c, {a, c});

    EXPECT_FALSE(graph.getParent(a).isValid());
    EXPECT_TRUE(graph.getChildren(c).empty());
    EXPECT_EQ(graph.getChildren(a), std::vector<Entity>{b});
    // Moving a must still reach c through b, which shows that the refused calls left the existing
    // links whole.
    graph.setPosition(a, glm::vec3(1.0f, 2.0f, 3.0f));
    expectNear(graph.getWorldPosition(c), glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(SceneGraphTest, DetachIsIgnoredForRootsAndForAWrongParent) {
    const Entity parent = world.spawn();
    const Entity other = world.spawn();
    const Entity child = world.spawn();
    // The child is still a root here, so there is nothing to undo.
    graph.detachChild(parent, child);
    graph.attachChild(parent, child);
    // The parent named in the call must be the real one; otherwise both sides of the link stay as
    // they were.
    graph.detachChild(other, child);
    EXPECT_EQ(graph.getParent(child), parent);
    EXPECT_EQ(graph.getChildren(parent), std::vector<Entity>{child});
}

TEST_F(SceneGraphTest, AttachChildrenAndDetachAllChildren) {
    const Entity parent = world.spawn();
    const Entity a = world.spawn();
    const Entity b = world.spawn();
    graph.setPosition(parent, glm::vec3(0.0f, 3.0f, 0.0f));
    graph.setPosition(b, glm::vec3(1.0f, 0.0f, 0.0f));
    graph.attachChildren(parent, {a, b});
    // Children are listed in the order in which they were attached.
    EXPECT_EQ(graph.getChildren(parent), (std::vector<Entity>{a, b}));
    expectNear(graph.getWorldPosition(b), glm::vec3(1.0f, 3.0f, 0.0f));

    graph.detachAllChildren(parent);
    EXPECT_TRUE(graph.getChildren(parent).empty());
    EXPECT_FALSE(graph.getParent(a).isValid());
    expectNear(graph.getWorldPosition(b), glm::vec3(1.0f, 0.0f, 0.0f));
}

TEST_F(SceneGraphTest, NamesFindRootsOrChildrenOfAParent) {
    const Entity root = world.spawn();
    const Entity child = world.spawn();
    // Stays a root with an empty name, so that the lookup by an empty Id further down has
    // something it could wrongly match.
    const Entity unnamed = world.spawn();
    graph.setName(root, Id("ship"));
    graph.setName(child, Id("turret"));
    graph.attachChild(root, child);
    const Entity childNamedShip = world.spawn();
    // Shares its name with the root. Because it has a parent, the lookup without a parent still
    // finds the root alone.
    graph.setName(childNamedShip, Id("ship"));
    graph.attachChild(child, childNamedShip);

    EXPECT_EQ(graph.getName(root), Id("ship"));
    EXPECT_EQ(graph.getByName(Id("ship")), root);
    // The turret exists, but it is a child, and this form of the lookup searches roots only.
    EXPECT_FALSE(graph.getByName(Id("turret")).isValid());
    // With a parent given, the search covers that parent's own children.
    EXPECT_EQ(graph.getByName(root, Id("turret")), child);
    EXPECT_EQ(graph.getByName(child, Id("ship")), childNamedShip);
    EXPECT_FALSE(graph.getByName(Id()).isValid());
    EXPECT_FALSE(graph.getByName(Entity(), Id()).isValid());
    (void)unnamed;
}

TEST_F(SceneGraphTest, RotationsAndEulerAngles) {
    const Entity e = world.spawn();
    graph.rotateYaw(e, 90.0f);
    // A yaw of 90 turns the forward axis from -z to -x and the right axis from +x to -z, while up
    // is the axis of the turn and stays put.
    expectNear(graph.getWorldDirection(e), glm::vec3(-1.0f, 0.0f, 0.0f));
    expectNear(graph.getWorldUp(e), glm::vec3(0.0f, 1.0f, 0.0f));
    expectNear(graph.getWorldRight(e), glm::vec3(0.0f, 0.0f, -1.0f));

    const glm::quat before = graph.getLocalOrientation(e);
    // A zero axis has no direction and normalising it would divide by zero, so the call must leave
    // the orientation alone.
    graph.rotateAxis(e, glm::vec3(0.0f), 45.0f);
    expectNear(graph.getLocalOrientation(e), before);

    // Angles are given in degrees and come back the same. Turning about a single axis at a time
    // keeps the result independent of the order in which the axes are applied.
    graph.setOrientation2(e, glm::vec3(30.0f, 0.0f, 0.0f));
    expectNear(graph.getWorldRotation(e), glm::vec3(30.0f, 0.0f, 0.0f), 1e-3f);
    graph.setOrientation2(e, glm::vec3(0.0f, 0.0f, -40.0f));
    expectNear(graph.getWorldRotation(e), glm::vec3(0.0f, 0.0f, -40.0f), 1e-3f);
}

TEST_F(SceneGraphTest, ScaleMultipliesAndNeverMovesTheBody) {
    const Entity e = world.spawn();
    graph.setScale(e, glm::vec3(1.0f, 2.0f, 3.0f));
    // Scaling multiplies per axis: (1, 2, 3) becomes (2, 4, 6), and the next call halves y to give
    // (2, 2, 6).
    graph.scale(e, 2.0f);
    graph.scale(e, glm::vec3(1.0f, 0.5f, 1.0f));
    expectNear(graph.getLocalScale(e), glm::vec3(2.0f, 2.0f, 6.0f));
    EXPECT_TRUE(physics.positions.empty());
    EXPECT_TRUE(physics.orientations.empty());
}

TEST_F(SceneGraphTest, MovesAndTurnsReachTheBody) {
    const Entity parent = world.spawn();
    const Entity e = world.spawn();
    graph.setPosition(parent, glm::vec3(0.0f, 10.0f, 0.0f));
    graph.attachChild(parent, e);
    // Drops the teleport caused by placing the parent, so that index 0 below is the first move of
    // e.
    physics.positions.clear();

    // The two calls report in different spaces. Here physics gets the local value as passed in,
    // without the parent's height of 10, while translate sends the resulting world position.
    graph.setPosition(e, glm::vec3(1.0f, 0.0f, 0.0f));
    graph.translate(e, glm::vec3(0.0f, 0.0f, 2.0f));
    ASSERT_EQ(physics.positions.size(), 2u);
    expectNear(physics.positions[0], glm::vec3(1.0f, 0.0f, 0.0f));  // the value given
    expectNear(physics.positions[1], glm::vec3(1.0f, 10.0f, 2.0f));  // the world position after the move

    const glm::quat q = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    graph.setOrientation(e, q);
    graph.rotatePitch(e, 10.0f);
    // Two entries without clearing the log first: neither the moves nor the attachment sent an
    // orientation.
    ASSERT_EQ(physics.orientations.size(), 2u);
    expectNear(physics.orientations[0], q);
    // A relative turn sends the whole new local orientation and not just the added 10 degrees.
    expectNear(physics.orientations[1], graph.getLocalOrientation(e));
}

TEST_F(SceneGraphTest, PhysicsPlacementKeepsTheScaleAndMovesChildren) {
    const Entity body = world.spawn();
    const Entity child = world.spawn();
    graph.setScale(body, 2.0f);
    graph.setPosition(child, glm::vec3(1.0f, 0.0f, 0.0f));
    graph.attachChild(body, child);
    physics.positions.clear();

    // A quarter turn about +z as basis rows, origin (5, 0, 0).
    const BodyTransform placement = {{{0.0f, -1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}},
                                     {5.0f, 0.0f, 0.0f, 0.0f}};
    graph.setTransformFromPhysics(body, placement);

    // The placement from physics has a rotation and an origin but no scale, so the scale set
    // earlier has to survive it.
    expectNear(graph.getLocalScale(body), glm::vec3(2.0f));
    expectNear(graph.getWorldTransformRecord(body).scale, glm::vec3(2.0f));
    expectNear(graph.getWorldPosition(body), glm::vec3(5.0f, 0.0f, 0.0f));
    expectNear(graph.getWorldOrientation(body), glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f)));
    // The child's local (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 2, 0) and shifted by the
    // origin (5, 0, 0).
    expectNear(graph.getWorldPosition(child), glm::vec3(5.0f, 2.0f, 0.0f));
    // The graph must not answer with a teleport, or physics would have its own result forced back
    // on it.
    EXPECT_TRUE(physics.positions.empty());
}

TEST_F(SceneGraphTest, PhysicsPlacementOfAHalfTurnUsesTheLargestDiagonal) {
    const Entity body = world.spawn();
    // Half turn about +y: trace is -1.
    const BodyTransform placement = {
        {{-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}}, {0.0f, 0.0f, 0.0f, 0.0f}};
    // The usual formula divides by w, which is sqrt(1 + trace) / 2 = 0 here. Starting from the
    // largest diagonal entry, y, gives sqrt(1 + 1 + 1 + 1) / 2 = 1, so the expected quaternion,
    // written w first, is (0, 0, 1, 0).
    graph.setTransformFromPhysics(body, placement);
    expectNear(graph.getWorldOrientation(body), glm::quat(0.0f, 0.0f, 1.0f, 0.0f));
}

TEST_F(SceneGraphTest, RemovingAParentLeavesItsChildrenAsRootsInPlaceOfTheirLocals) {
    const Entity parent = world.spawn();
    const Entity child = world.spawn();
    graph.setPosition(parent, glm::vec3(0.0f, 7.0f, 0.0f));
    graph.setPosition(child, glm::vec3(1.0f, 0.0f, 0.0f));
    graph.attachChild(parent, child);

    // Destroys the parent alone. The child lives on as a root, and its local (1, 0, 0) becomes its
    // world position, so it drops by the parent's height of 7.
    world.destroy(parent);

    EXPECT_TRUE(world.alive(child));
    EXPECT_FALSE(graph.getParent(child).isValid());
    expectNear(graph.getWorldPosition(child), glm::vec3(1.0f, 0.0f, 0.0f));
}

// Runs the graph's operations with a null handle and with one whose entity is gone. The stale
// handle shares its index with a live entity, so a check by index alone would change the wrong
// one. The values 9 and "x" are used nowhere else in the test and would show up in the final
// checks.
TEST_F(SceneGraphTest, NullAndStaleEntitiesAreIgnoredEverywhere) {
    const Entity live = world.spawn();
    const Entity stale = world.spawn();
    world.destroy(stale);
    const Entity reused = world.spawn();  // takes the stale entity's index
    ASSERT_EQ(reused.index(), stale.index());
    graph.setPosition(reused, glm::vec3(4.0f, 0.0f, 0.0f));
    // Placing the reused entity was a proper move and was logged; from here on the log has to stay
    // empty.
    physics.positions.clear();

    const std::vector<std::function<void(Entity)>> operations = {
        [&](Entity e) { graph.setPosition(e, glm::vec3(9.0f)); },
        [&](Entity e) { graph.translate(e, glm::vec3(9.0f)); },
        [&](Entity e) { graph.setScale(e, 9.0f); },
        [&](Entity e) { graph.scale(e, 9.0f); },
        [&](Entity e) { graph.setOrientation2(e, glm::vec3(9.0f)); },
        [&](Entity e) { graph.rotateRoll(e, 9.0f); },
        [&](Entity e) { graph.setName(e, Id("x")); },
        [&](Entity e) { graph.attachChild(live, e); },
        [&](Entity e) { graph.attachChild(e, live); },
        [&](Entity e) { graph.detachChild(e, live); },
        [&](Entity e) { graph.detachAllChildren(e); },
        [&](Entity e) { graph.remove(e); },
        [&](Entity e) { world.destroyWithChildren(e); },
    };
    for (Entity bad : {Entity(), stale}) {
        for (const auto& operation : operations) {
            operation(bad);
        }
        // Queries on a bad handle give neutral answers: no record, no parent, no children and a
        // position at the origin.
        EXPECT_FALSE(graph.has(bad));
        EXPECT_FALSE(graph.getParent(bad).isValid());
        EXPECT_TRUE(graph.getChildren(bad).empty());
        expectNear(graph.getWorldPosition(bad), glm::vec3(0.0f));
    }
    expectNear(graph.getWorldPosition(reused), glm::vec3(4.0f, 0.0f, 0.0f));
    expectNear(graph.getLocalScale(reused), glm::vec3(1.0f));
    EXPECT_TRUE(graph.getChildren(live).empty());
    EXPECT_FALSE(graph.getByName(Id("x")).isValid());
    EXPECT_TRUE(physics.positions.empty());
    // The live entity and the reused one remain, so neither remove nor destroyWithChildren reached
    // them through a bad handle.
    EXPECT_EQ(world.getEntitiesCount(), 2);
}

TEST_F(SceneGraphTest, DestroyWithChildrenRemovesDepthFirst) {
    // Claims to hold every entity and notes the order in which the world asks for removals.
    struct RemovalLog : EntityComponentProcessor {
        void update(float) override {}
        void draw(RenderQueue&) override {}
        bool has(Entity) const override { return true; }
        void remove(Entity e) override { order.push_back(e); }
        std::vector<Entity> order;
    };
    auto& removals = world.addProcessor(std::make_unique<RemovalLog>());
    const Entity root = world.spawn();
    const Entity a = world.spawn();
    const Entity b = world.spawn();
    const Entity a1 = world.spawn();
    const Entity a2 = world.spawn();
    const Entity b1 = world.spawn();
    graph.attachChild(root, a);
    graph.attachChild(root, b);
    graph.attachChild(a, a1);
    graph.attachChild(a, a2);
    graph.attachChild(b, b1);

    world.destroyWithChildren(root);

    // Children go before their parent and siblings in the order of attachment: the branch under a
    // is finished before b1 and b, and the root comes last.
    EXPECT_EQ(removals.order, (std::vector<Entity>{a1, a2, a, b1, b, root}));
    EXPECT_EQ(world.getEntitiesCount(), 0);
    // The graph's own records must be gone too, not just the entities in the world's count.
    EXPECT_EQ(graph.size(), 0u);
}

}  // namespace
}  // namespace grelt
