/*
 * Drives the sprite processor through a world and checks both what its getters return and the
 * render operations that collect() gathers, so stored state and drawn result are compared. A
 * sprite's size and depth live in its scene node: the setters write the node's scale and z, and
 * the quad's transform is built from them. Most tests read numbers from the recorded queue, while
 * the last one renders a frame and compares it with a stored image.
 */
#include "engine/scene/Sprite2DComponentProcessor.h"

#include "engine/resources/TextureHolder.h"
#include "tests/engine/resources/ImageTestFiles.h"
#include "tests/engine/scene/MeshSceneFixture.h"

namespace grelt {
namespace {

// The two textures differ in size, 64x32 against 16x16, so a size read back tells which one a
// sprite is using.
class SpriteTest : public test::RecordingMeshScene {
protected:
    void SetUp() override {
        RecordingMeshScene::SetUp();
        // The texture description refers to the image by path, so both files are written before
        // load(). A fatal assertion in SetUp makes gtest skip the test body.
        files->write("data/wide.texture", R"({"path": "data/wide.png"})");
        files->write("data/wide.png", test::pngFile(64, 32, 4, {255, 255, 255, 255}));
        ASSERT_TRUE(load({"data/wide.texture", "data/textures/sprite.texture"}));
    }
    Sprite2DComponentProcessor& sprites() { return world->sprite2d<Sprite2DComponentProcessor>(); }
    Entity spriteAt(const glm::vec3& position, const char* texture = "data/wide.texture") {
        Entity entity = world->spawn();
        sceneGraph().setPosition(entity, position);
        sprites().add(entity, Id(texture));
        return entity;
    }
};

TEST_F(SpriteTest, CentredOnItsPositionOrShiftedByTheAnchor) {
    const Entity sprite = spriteAt({100, 50, 0});
    EXPECT_EQ(sprites().getScreenPosition(sprite), glm::vec2(100, 50));
    EXPECT_EQ(sprites().getSize(sprite), glm::vec2(64, 32));
    RenderQueue& q = collect();
    ASSERT_EQ(q.twoD().size(), 1u);
    const RenderOperation& op = q.twoD()[0];
    // The matrix carries the full size in pixels, which fits a quad one unit wide; a count of 6 is
    // its two triangles.
    EXPECT_EQ(op.worldTransform[0][0], 64.0f);
    EXPECT_EQ(op.worldTransform[1][1], 32.0f);
    EXPECT_EQ(op.count, 6u);
    EXPECT_NE(op.vertexBuffer, 0u);
    const auto* texture = static_cast<const Texture*>(resources.getResource(Id("data/wide.texture")));
    EXPECT_EQ(op.pass->params()[1].value.words[0], texture->handle) << "diffuseMap after material_diffuse";

    // The screen position is the quad's centre. Anchor (0, 0) puts a corner on the node, so the
    // centre moves by half the size: 100 + 64/2 = 132 and 50 + 32/2 = 66.
    sprites().setAnchorPoint(sprite, {0, 0});
    EXPECT_EQ(sprites().getScreenPosition(sprite), glm::vec2(132, 66));
}

TEST_F(SpriteTest, SizeSettersWorkThroughTheNodeScale) {
    const Entity sprite = spriteAt({0, 0, 0});
    sprites().setSize(sprite, {128, 128});
    // The scale is the requested size over the texture's: 128/64 = 2 and 128/32 = 4, with z left
    // at 1.
    EXPECT_EQ(sceneGraph().getLocalScale(sprite), glm::vec3(2, 4, 1));
    EXPECT_EQ(sprites().getSize(sprite), glm::vec2(128, 128));
    sprites().setWidth(sprite, 200);
    EXPECT_EQ(sprites().getSize(sprite), glm::vec2(200, 128));
    sprites().setHeight(sprite, 16);
    EXPECT_EQ(sprites().getHeight(sprite), 16.0f);
    EXPECT_EQ(sprites().getWidth(sprite), 200.0f);
}

TEST_F(SpriteTest, RotationTurnsTheQuadAxes) {
    const Entity sprite = spriteAt({10, 10, 0});
    sprites().setRotation(sprite, 90.0f);
    RenderQueue& q = collect();
    const glm::mat4& m = q.twoD()[0].worldTransform;
    // glm matrices are indexed by column, so m[0] is the width axis. It ends as (0, -64): a
    // positive angle turns +x towards -y. The tolerance absorbs the float cosine of 90 degrees not
    // being exactly zero.
    EXPECT_NEAR(m[0][0], 0.0f, 1e-4f);
    EXPECT_NEAR(m[0][1], -64.0f, 1e-4f);
    EXPECT_NEAR(m[1][0], 32.0f, 1e-4f);
    EXPECT_NEAR(m[1][1], 0.0f, 1e-4f);
}

TEST_F(SpriteTest, ZIndexOrdersAndTexturesChangeOnlyWhenLoaded) {
    const Entity low = spriteAt({0, 0, 0});
    const Entity high = spriteAt({0, 0, 0}, "data/textures/sprite.texture");
    sprites().setZIdx(high, 5.0f);
    sprites().setZIdx(low, 2.0f);
    EXPECT_EQ(sceneGraph().getLocalPosition(high), glm::vec3(0, 0, 5));
    RenderQueue& q = collect();
    q.sort(glm::vec3(0.0f), glm::vec3(0, 0, -1));
    ASSERT_EQ(q.twoD().size(), 2u);
    EXPECT_EQ(q.twoD()[0].z, 2.0f);
    EXPECT_EQ(q.twoD()[1].z, 5.0f);
    // Depth travels in op.z alone; the matrix keeps a z translation of 0 although the node sits at
    // z 5.
    EXPECT_EQ(q.twoD()[1].worldTransform[3][2], 0.0f);

    // An id with no loaded texture leaves the current one in place, so the size stays 16x16.
    sprites().setTexture(high, Id("data/not_loaded.texture"));
    EXPECT_EQ(sprites().getSize(high), glm::vec2(16, 16));
    sprites().setTexture(high, Id("data/wide.texture"));
    EXPECT_EQ(sprites().getSize(high), glm::vec2(64, 32));
}

TEST_F(SpriteTest, HidingReachesSpriteChildrenOnly) {
    const Entity parent = spriteAt({0, 0, 0});
    const Entity child = spriteAt({1, 0, 0});
    const Entity plain = world->spawn();
    const Entity below = spriteAt({2, 0, 0});
    sceneGraph().attachChild(parent, child);
    sceneGraph().attachChild(parent, plain);
    // This sprite hangs under a node without one. Hiding stops at that gap, so it stays visible
    // and is the single operation drawn.
    sceneGraph().attachChild(plain, below);
    sprites().setVisible(parent, false);
    EXPECT_FALSE(sprites().isVisible(parent));
    EXPECT_FALSE(sprites().isVisible(child));
    EXPECT_TRUE(sprites().isVisible(below));
    EXPECT_EQ(collect().twoD().size(), 1u);
}

TEST_F(SpriteTest, TheQuadIsMadeOnceAndReleasedWithTheProcessor) {
    spriteAt({0, 0, 0});
    spriteAt({5, 0, 0});
    // Counted after both sprites exist, which shows that the buffer appears on the first
    // collection and is then shared by sprites and frames.
    const std::size_t before = backend->vertexBuffers.size();
    collect();
    collect();
    EXPECT_EQ(backend->vertexBuffers.size(), before + 1);
    world->destroyWorld();
    EXPECT_EQ(backend->vertexBuffers.size(), before);
}

class SpriteGoldenTest : public test::MetalMeshScene {};

TEST_F(SpriteGoldenTest, SpriteAtItsTopLeftAnchor) {
    ASSERT_TRUE(load({"data/textures/sprite.texture"}));
    const Entity sprite = world->spawn();
    sceneGraph().setPosition(sprite, {14, 6, 0});
    auto& sprites = world->sprite2d<Sprite2DComponentProcessor>();
    sprites.add(sprite, Id("data/textures/sprite.texture"));
    // With a 16x16 texture the quad spans x 14 to 30 and y 6 to 22.
    sprites.setAnchorPoint(sprite, {0, 0});
    sprites.setDiffuseColor(sprite, {1, 1, 1, 1});
    frame();
    expectGolden("sprite_top_left_anchor");
}

} // namespace
} // namespace grelt
