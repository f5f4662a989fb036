/*
 * Plays a sample animated mesh through a recording scene and checks the key frame counter, the
 * matrices put in the render queue and one rendered image. A test adds an entity for a loaded
 * resource, calls play, sets frameTime and then calls collect, which runs one world update and
 * refills the queue. The clock lambda reads frameTime when called, so a new value counts from the
 * next update. Progress is kept per entity, while the node tree is shared.
 */
#include "engine/scene/AnimatedMeshComponentProcessor.h"

#include "tests/engine/scene/MeshSceneFixture.h"

namespace grelt {
namespace {

// A node with 40 key frames; its child draws part 0; the resource is made
// directly so the test controls the tree.
class AnimatedMeshTest : public test::RecordingMeshScene {
protected:
    void SetUp() override {
        RecordingMeshScene::SetUp();
        ASSERT_TRUE(load({"data/objects/lootbox/box.anim"}));
        processor = &addAnimatedMeshProcessor(*world, resources, [this] { return frameTime; });
    }
    Entity box() {
        Entity entity = world->spawn();
        processor->add(entity, Id("data/objects/lootbox/box.anim"), 7);
        return entity;
    }
    // Picks slot 0 if the entity is first in the store and slot 1 otherwise, so it works for at
    // most two entities and needs a second record whenever the first does not match.
    const AnimatedMeshComponentProcessor::Data& record(Entity entity) {
        return processor->store().records()[processor->store().entities()[0] == entity ? 0 : 1];
    }
    AnimatedMeshComponentProcessor* processor = nullptr;
};

TEST_F(AnimatedMeshTest, DrawsEachNodePartWithTheParentsKeyframeMatrix) {
    const Entity entity = box();
    ASSERT_TRUE(processor->has(entity));
    EXPECT_EQ(record(entity).extra, 7);
    RenderQueue& q = collect();
    ASSERT_EQ(q.lit().size(), 2u) << "body and lid";
    // Before play the lid pivot shows key frame 0: translation (-0.5, 0, 0).
    EXPECT_EQ(q.lit()[1].worldTransform[3], glm::vec4(-0.5f, 0, 0, 1));
    EXPECT_EQ(q.lit()[0].worldTransform, glm::mat4(1.0f)) << "a node's own transform is not applied to its part";
}

TEST_F(AnimatedMeshTest, AdvancesOneKeyframePerUpdateBelowSixtyAndHoldsTheLast) {
    const Entity entity = box();
    frameTime = 1.0f / 30.0f;
    processor->play(entity);
    // 1/30 s is worth two sixtieths, yet two updates give frame 2 and not 4: a slow update still
    // moves on by a single key frame.
    for (int i = 0; i < 2; ++i) collect();
    EXPECT_EQ(record(entity).frame, 2u);
    for (int i = 0; i < 5; ++i) collect();
    EXPECT_EQ(record(entity).frame, 7u);
    // 4 key frames: the pose holds the last one (90 degrees about z).
    const glm::mat4 lid = collect().lit()[1].worldTransform;
    // glm indexes columns first, so lid[0] is where the x axis ends up: a quarter turn about z
    // sends it to +y, hence 0 and 1.
    EXPECT_NEAR(lid[0][0], 0.0f, 1e-4f);
    EXPECT_NEAR(lid[0][1], 1.0f, 1e-4f);
    EXPECT_NEAR(lid[3][0], -0.5f, 1e-6f);
}

TEST_F(AnimatedMeshTest, ZeroGameTimeDoesNotAdvanceAndEntitiesAreIndependent) {
    const Entity first = box();
    const Entity second = box();
    processor->play(first);
    frameTime = 0.0f;
    collect();
    EXPECT_EQ(record(first).frame, 0u);
    // One key frame lasts 1/60 s, about 0.0167 s. The first 0.01 s is carried over, so the second
    // brings the sum to 0.02 s and the counter moves to 1.
    frameTime = 0.01f;
    collect();
    EXPECT_EQ(record(first).frame, 0u) << "0.01 s is below one key frame";
    collect();
    EXPECT_EQ(record(first).frame, 1u);
    EXPECT_EQ(record(second).frame, 0u);
    EXPECT_EQ(record(first).root, record(second).root) << "one shared tree";
}

TEST_F(AnimatedMeshTest, NodeMatrixFollowsKeyframesThenRestTransform) {
    AnimatedMeshNode node;
    node.transform = glm::mat4(2.0f);
    node.keyframes.resize(40);
    node.keyframes[39].position = {1, 2, 3};
    // Index 39 is the last of the 40 key frames, and 100 is clamped to it. With the flag false, or
    // with no key frames, the node's own transform is returned.
    EXPECT_EQ(AnimatedMeshComponentProcessor::nodeMatrix(node, 39, true)[3], glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(AnimatedMeshComponentProcessor::nodeMatrix(node, 100, true)[3], glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(AnimatedMeshComponentProcessor::nodeMatrix(node, 100, false), glm::mat4(2.0f));
    node.keyframes.clear();
    EXPECT_EQ(AnimatedMeshComponentProcessor::nodeMatrix(node, 0, true), glm::mat4(2.0f));
}

TEST_F(AnimatedMeshTest, UnloadedResourceAddsNothing) {
    const Entity entity = world->spawn();
    processor->add(entity, Id("data/none.anim"), 0);
    EXPECT_FALSE(processor->has(entity));
    EXPECT_EQ(&addAnimatedMeshProcessor(*world, resources, {}), processor) << "one per world";
}

class AnimatedMeshGoldenTest : public test::MetalMeshScene {};

TEST_F(AnimatedMeshGoldenTest, LootBoxAtKeyframeTwo) {
    ASSERT_TRUE(load({"data/objects/lootbox/box.anim"}));
    auto& processor = addAnimatedMeshProcessor(*world, resources, [this] { return frameTime; });
    const Entity box = world->spawn();
    sceneGraph().setPosition(box, {0, 0, -1.6f});
    processor.add(box, Id("data/objects/lootbox/box.anim"), 0);
    processor.play(box);
    world->getRenderingParams().setAmbientLight(0.4f, 0.4f, 0.4f);
    Light sun{Id("sun")};
    sun.direction = {0, 0, -1};
    sun.intensity = 1.0f;
    sun.color = {0.6f, 0.6f, 0.6f};
    world->getRenderingParams().addLight(sun);
    frameTime = 1.0f / 60.0f;
    // This update reaches key frame 1 without drawing; frame() then updates again before it draws.
    world->update();
    frame();  // second update: key frame 2
    ASSERT_EQ(processor.store().records()[0].frame, 2u);
    expectGolden("lootbox_keyframe_2");
}

} // namespace
} // namespace grelt
