/*
 * Checks how particles become quads, vertices and draw calls, and which settings suppress or
 * change the drawing. A test builds a system with one group, updates it so that the particles are
 * born, and renders it through a helper that lends the renderer a view matrix, a model matrix and
 * the shared index buffer for that one call. Results are then read in two places: the vertices in
 * the group's render buffer, and the draws kept by the recording back end. Expected positions
 * follow from the particle's centre, its radius and the renderer's scale.
 */
#include "engine/particles/QuadParticleSystemRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SPK/SPK.h"
#include "engine/particles/ParticleQuadIndexBuffer.h"
#include "engine/resources/TextureHolder.h"
#include "tests/engine/particles/ParticleTestSupport.h"

namespace grelt {
namespace {

using Vec = SPK::Vector3D;

class QuadRendererTest : public ::testing::Test {
protected:
    // A system whose one group holds `count` particles born at `position`
    // (immortal and still), drawn by `renderer`.
    SPK::Ref<SPK::System> systemWith(const SPK::Ref<QuadParticleSystemRenderer>& renderer, std::size_t count,
                                     const Vec& position = Vec(0.0f), float radius = 1.0f) {
        // The capacity equals the particle count, except that an empty group still gets room for
        // 10, so it is a usable group that happens to hold nothing.
        auto group = SPK::Group::create(count == 0 ? 10 : count);
        group->setImmortal(true);
        group->setStill(true);
        group->setRadius(radius);
        if (count > 0) {
            // The negative flow makes the emitter give out its whole tank in one go, so a single
            // update fills the group with exactly count particles.
            group->addEmitter(
                SPK::StaticEmitter::create(SPK::Point::create(position), true, static_cast<int>(count), -1.0f));
        }
        group->setRenderer(renderer);
        auto system = SPK::System::create();
        system->addGroup(group);
        // Particles are born during an update; without this call there would be nothing to draw.
        // As they are immortal and still, the length of the step does not matter.
        system->updateParticles(0.01f);
        return system;
    }
    // Clears the earlier draws first, so that afterwards the list holds this render alone. The
    // context is taken away again at the end, which the test of rendering without a context relies
    // on.
    void renderSystem(SPK::System& system, const SPK::Ref<QuadParticleSystemRenderer>& renderer) {
        renderer->setRenderContext(&view, &model, &indices);
        env.backend->draws.clear();
        system.renderParticles();
        renderer->setRenderContext(nullptr, nullptr, nullptr);
    }
    // Vertices are interleaved floats: vertex n starts at n * kFloatsPerVertex, with the position
    // first. The two readers below add the offset of their own part.
    static Vec position(const MyRenderBuffer& buffer, std::size_t vertex) {
        const float* v = buffer.vertices() + vertex * MyRenderBuffer::kFloatsPerVertex;
        return {v[0], v[1], v[2]};
    }
    static glm::vec2 texcoord(const MyRenderBuffer& buffer, std::size_t vertex) {
        const float* v = buffer.vertices() + vertex * MyRenderBuffer::kFloatsPerVertex + MyRenderBuffer::kTexcoordOffset;
        return {v[0], v[1]};
    }
    static glm::vec4 colour(const MyRenderBuffer& buffer, std::size_t vertex) {
        const float* v = buffer.vertices() + vertex * MyRenderBuffer::kFloatsPerVertex + MyRenderBuffer::kColorOffset;
        return {v[0], v[1], v[2], v[3]};
    }
    // Returns a result object instead of a bool so that a failing EXPECT_TRUE prints both points.
    static ::testing::AssertionResult near(const Vec& a, const Vec& b) {
        if (glm::length(a - b) < 1e-5f) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                             << b.y << ", " << b.z << ")";
    }

    test::ParticleEnvironment env;
    // Built from the render manager in env, so it has to be declared after it; it is then also
    // destroyed before it.
    ParticleQuadIndexBuffer indices{*env.render};
    glm::mat4 view{1.0f};
    glm::mat4 model{1.0f};
};

TEST_F(QuadRendererTest, TheIndexBufferHoldsTwoTrianglesPerQuadAndOnlyGrows) {
    std::uint16_t out[12];
    // Quad q uses the vertices 4q to 4q + 3 as the triangles (4q, 4q+1, 4q+2) and (4q, 4q+2,
    // 4q+3). For q = 1 that is 4, 5, 6 and 4, 6, 7.
    ParticleQuadIndexBuffer::fillIndices(out, 2);
    const std::uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_TRUE(std::equal(out, out + 12, expected));

    // A small request is rounded up to 64 quads, while 100 is taken as it stands. The later
    // request for 30 already fits, so both the capacity and the handle stay the same.
    indices.reserve(20);
    EXPECT_EQ(indices.getCapacity(), 64u);
    indices.reserve(100);
    EXPECT_EQ(indices.getCapacity(), 100u);
    const IndexBufferHandle handle = indices.getHandle();
    indices.reserve(30);
    EXPECT_EQ(indices.getCapacity(), 100u);
    EXPECT_EQ(indices.getHandle(), handle);
    // 16-bit indices reach 10922 quads; larger groups are drawn in batches.
    indices.reserve(50000);
    // The request for 50000 is cut down to the limit. That limit has to agree with SPARK's own
    // batch size, or batches could be larger than the index buffer.
    EXPECT_EQ(indices.getCapacity(), ParticleQuadIndexBuffer::kMaxQuads);
    EXPECT_EQ(ParticleQuadIndexBuffer::kMaxQuads, SPK::QuadRenderBehavior::MAX_QUADS_PER_16BIT_BATCH);
}

TEST_F(QuadRendererTest, QuadsAreBuiltAroundEachParticle) {
    // Scale 2 x 1 and radius 0.5 give a half width of 1 and a half height of 0.5. Around the
    // centre (1, 2, 3), vertex 0 is therefore (2, 2.5, 3) and vertex 2 is (0, 1.5, 3).
    auto renderer = QuadParticleSystemRenderer::create(*env.render, 2.0f, 1.0f);
    renderer->setTexturingMode(SPK::TEXTURE_MODE_2D);
    auto system = systemWith(renderer, 1, Vec(1, 2, 3), 0.5f);
    renderSystem(*system, renderer);
    auto* buffer = dynamic_cast<MyRenderBuffer*>(system->getGroup(0)->getRenderBuffer());
    ASSERT_NE(buffer, nullptr);
    // One particle moves the cursor by four vertices, in the order top right, top left, bottom
    // left, bottom right.
    EXPECT_EQ(buffer->positionCursor, 4u);
    EXPECT_TRUE(near(position(*buffer, 0), Vec(2, 2.5f, 3)));
    EXPECT_TRUE(near(position(*buffer, 1), Vec(0, 2.5f, 3)));
    EXPECT_TRUE(near(position(*buffer, 2), Vec(0, 1.5f, 3)));
    EXPECT_TRUE(near(position(*buffer, 3), Vec(2, 1.5f, 3)));
    // The v coordinate grows downwards: the top corners have 0 and the bottom corners 1.
    EXPECT_EQ(texcoord(*buffer, 0), glm::vec2(1, 0));
    EXPECT_EQ(texcoord(*buffer, 1), glm::vec2(0, 0));
    EXPECT_EQ(texcoord(*buffer, 2), glm::vec2(0, 1));
    EXPECT_EQ(texcoord(*buffer, 3), glm::vec2(1, 1));
    // The group has no colour interpolator, so its vertices carry opaque white.
    EXPECT_EQ(colour(*buffer, 2), glm::vec4(1.0f));

    ASSERT_EQ(env.backend->draws.size(), 1u);
    const test::RecordedDraw& draw = env.backend->draws[0];
    // Two triangles of three indices each.
    EXPECT_EQ(draw.count, 6u);
    EXPECT_EQ(draw.firstVertex, 0u);
    EXPECT_EQ(draw.indexBuffer, indices.getHandle());
    EXPECT_EQ(draw.vertexBuffer, buffer->getVertexBuffer());
    EXPECT_EQ(draw.program, env.render->getEmbedResources().coloredProgram->getHandle());
    // The test reserves nothing itself; rendering has grown the index buffer to its smallest size.
    EXPECT_EQ(indices.getCapacity(), 64u);
}

TEST_F(QuadRendererTest, TheCameraFrameComesFromTheViewAndModelMatrices) {
    auto renderer = QuadParticleSystemRenderer::create(*env.render);
    auto system = systemWith(renderer, 1, Vec(0.0f), 1.0f);
    // A camera turned 90 degrees about y: its right is world -z.
    view = glm::mat4(glm::vec4(0, 0, 1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(0, 0, 0, 1));
    renderSystem(*system, renderer);
    auto* buffer = dynamic_cast<MyRenderBuffer*>(system->getGroup(0)->getRenderBuffer());
    ASSERT_NE(buffer, nullptr);
    // The rows of the view matrix give the camera's axes: right is (0, 0, -1) and up is (0, 1, 0).
    // Vertex 0 is right + up and vertex 2 is the opposite corner, both at distance 1 along each
    // axis.
    EXPECT_TRUE(near(position(*buffer, 0), Vec(0, 1, -1)));
    EXPECT_TRUE(near(position(*buffer, 2), Vec(0, -1, 1)));
}

TEST_F(QuadRendererTest, ScaleAngleAndAtlasParameters) {
    auto renderer = QuadParticleSystemRenderer::create(*env.render, 2.0f, 1.0f);
    renderer->setTexturingMode(SPK::TEXTURE_MODE_2D);
    renderer->setAtlasDimensions(4, 2);
    auto system = systemWith(renderer, 1, Vec(0.0f), 0.5f);
    SPK::Group& group = *system->getGroup(0);
    // The fraction is dropped, not rounded: 5.9 selects cell 5.
    group.setParamInterpolator(SPK::PARAM_TEXTURE_INDEX, SPK::DefaultInitializer<float>::create(5.9f));
    group.setParamInterpolator(SPK::PARAM_ANGLE, SPK::DefaultInitializer<float>::create(1.5707964f));
    // This factor multiplies the renderer's own scale. The half width becomes 0.5 * 2 * 2 = 2 and
    // the half height 0.5 * 1 * 2 = 1.
    group.setParamInterpolator(SPK::PARAM_SCALE, SPK::DefaultInitializer<float>::create(2.0f));
    group.setColorInterpolator(SPK::DefaultInitializer<SPK::Color>::create(SPK::Color(255, 0, 51, 102)));
    // The particle born in systemWith() predates these interpolators, and initial values are given
    // at birth. The group is emptied, the tank refilled and the system updated once more, so that
    // a new particle picks them up.
    group.empty();
    group.getEmitter(0)->resetTank();
    system->updateParticles(0.01f);
    ASSERT_EQ(group.getNbParticles(), 1u);
    renderSystem(*system, renderer);
    auto* buffer = dynamic_cast<MyRenderBuffer*>(group.getRenderBuffer());
    ASSERT_NE(buffer, nullptr);
    // side (0.5, 0, 0) and up (0, 0.5, 0) turned a quarter: side' = up, up' = -side; then scaled.
    EXPECT_TRUE(near(position(*buffer, 0), Vec(-1.0f, 2.0f, 0)));
    // After the quarter turn the width of 2 lies along y and the height of 1 along -x. Vertex 0 is
    // thus (-1, 2, 0) and vertex 2 its mirror image through the centre.
    EXPECT_TRUE(near(position(*buffer, 2), Vec(1.0f, -2.0f, 0)));
    // Cell 5 of 4 x 2.
    EXPECT_EQ(texcoord(*buffer, 0), glm::vec2(0.5f, 0.5f));
    // Cell 5 is column 5 % 4 = 1 and row 5 / 4 = 1. It covers u from 0.25 to 0.5 and v from 0.5 to
    // 1.
    EXPECT_EQ(texcoord(*buffer, 1), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(texcoord(*buffer, 2), glm::vec2(0.25f, 1.0f));
    EXPECT_EQ(texcoord(*buffer, 3), glm::vec2(0.5f, 1.0f));
    // Colour bytes are divided by 255: 51 gives 0.2 and 102 gives 0.4.
    const glm::vec4 rgba = colour(*buffer, 3);
    EXPECT_FLOAT_EQ(rgba.r, 1.0f);
    EXPECT_FLOAT_EQ(rgba.g, 0.0f);
    EXPECT_FLOAT_EQ(rgba.b, 0.2f);
    EXPECT_FLOAT_EQ(rgba.a, 0.4f);
}

TEST_F(QuadRendererTest, BlendModesAndTheDepthWriteOption) {
    auto renderer = QuadParticleSystemRenderer::create(*env.render);
    // Masking with BLEND_MASK leaves the other bits of the pass state out of the comparison.
    renderer->setBlendMode(1);
    EXPECT_EQ(renderer->getPass().state & RenderState::BLEND_MASK, 0x3200u);
    renderer->setBlendMode(2);
    EXPECT_EQ(renderer->getPass().state & RenderState::BLEND_MASK, 0x1200u);
    // With a number outside the known modes, the state and the reported mode are still the
    // additive ones that were set just before.
    renderer->setBlendMode(7);
    EXPECT_EQ(renderer->getPass().state & RenderState::BLEND_MASK, 0x1200u);
    EXPECT_EQ(renderer->getBlendMode(), SPK::BLEND_MODE_ADD);
    renderer->setBlendMode(0);
    EXPECT_EQ(renderer->getPass().state & RenderState::BLEND_MASK, 0u);

    // Turning depth writes off must clear the write bit alone: the particles are still tested
    // against the depth of the scene.
    renderer->enableRenderingOption(SPK::RENDERING_OPTION_DEPTH_WRITE, false);
    auto system = systemWith(renderer, 2);
    renderSystem(*system, renderer);
    ASSERT_EQ(env.backend->draws.size(), 1u);
    EXPECT_EQ(env.backend->draws[0].state & RenderState::DEPTH_WRITE, 0u);
    EXPECT_NE(env.backend->draws[0].state & RenderState::DEPTH_TEST_MASK, 0u);
    // The option is changed on a renderer that has already drawn, and the next render has to show
    // it.
    renderer->enableRenderingOption(SPK::RENDERING_OPTION_DEPTH_WRITE, true);
    renderSystem(*system, renderer);
    ASSERT_EQ(env.backend->draws.size(), 1u);
    EXPECT_NE(env.backend->draws[0].state & RenderState::DEPTH_WRITE, 0u);
}

TEST_F(QuadRendererTest, EmptyGroupsInactiveRenderersAndThreeDTexturingDrawNothing) {
    auto renderer = QuadParticleSystemRenderer::create(*env.render);
    // This system and the ones below are rendered with a full context, so a missing draw is due to
    // the condition under test.
    auto empty = systemWith(renderer, 0);
    renderSystem(*empty, renderer);
    EXPECT_TRUE(env.backend->draws.empty());

    auto full = systemWith(renderer, 3);
    renderer->setActive(false);
    renderSystem(*full, renderer);
    EXPECT_TRUE(env.backend->draws.empty());
    renderer->setActive(true);
    renderer->setTexturingMode(SPK::TEXTURE_MODE_3D);
    renderSystem(*full, renderer);
    EXPECT_TRUE(env.backend->draws.empty());
    renderer->setTexturingMode(SPK::TEXTURE_MODE_NONE);
    // Without the processor's context there is nothing to draw with.
    env.backend->draws.clear();
    // Called directly, because renderSystem() would set the context that has to be missing here.
    full->renderParticles();
    EXPECT_TRUE(env.backend->draws.empty());
    // The counter-check: the same system does draw once the context is back and the renderer is
    // active with a supported texturing mode. Without it, a system that could not draw at all
    // would pass the checks above.
    renderSystem(*full, renderer);
    EXPECT_EQ(env.backend->draws.size(), 1u);
}

TEST_F(QuadRendererTest, GroupsBeyondSixteenBitIndicesAreDrawnInBatches) {
    auto renderer = QuadParticleSystemRenderer::create(*env.render);
    // With 10922 quads to a batch, 25000 split into 10922, 10922 and 3156, which are draws of
    // 65532, 65532 and 18936 indices.
    const std::size_t count = 25000;
    auto system = systemWith(renderer, count);
    ASSERT_EQ(system->getNbParticles(), count);
    renderSystem(*system, renderer);
    const std::size_t batch = ParticleQuadIndexBuffer::kMaxQuads;
    ASSERT_EQ(env.backend->draws.size(), 3u);
    std::size_t drawn = 0;
    for (const test::RecordedDraw& draw : env.backend->draws) {
        // Each batch reuses the same indices from the start and shifts the vertices instead, by
        // four for every quad drawn so far: 0, 43688, 87376.
        EXPECT_EQ(draw.firstVertex, 4 * drawn);
        EXPECT_LE(draw.count, 6 * batch);
        EXPECT_EQ(draw.indexBuffer, indices.getHandle());
        drawn += draw.count / 6;
    }
    EXPECT_EQ(drawn, count);
    EXPECT_EQ(env.backend->draws[2].count, 6 * (count - 2 * batch));
    // The index buffer stops at one batch and does not grow to the size of the group.
    EXPECT_EQ(indices.getCapacity(), batch);
}

TEST_F(QuadRendererTest, ClonesCopyEverySettingAndStayIndependent) {
    auto renderer = QuadParticleSystemRenderer::create(*env.render, 2.0f, 3.0f);
    // A preset that sets several orientation values at once; the look value it leaves behind is
    // checked on the copy below.
    renderer->setOrientation(SPK::AROUND_AXIS);
    renderer->setAtlasDimensions(2, 2);
    renderer->setTexturingMode(SPK::TEXTURE_MODE_2D);
    renderer->setBlendMode(2);
    renderer->setBackFaceCulling(false);
    renderer->enableRenderingOption(SPK::RENDERING_OPTION_DEPTH_WRITE, false);
    auto copy = std::dynamic_pointer_cast<QuadParticleSystemRenderer>(renderer->clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, renderer);
    EXPECT_EQ(copy->getScaleY(), 3.0f);
    EXPECT_EQ(copy->getLookOrientation(), SPK::LOOK_CAMERA_POINT);
    EXPECT_EQ(copy->getAtlasDimensionX(), 2);
    EXPECT_EQ(copy->getTexturingMode(), SPK::TEXTURE_MODE_2D);
    // The pass state gathers blending, culling and depth writes, so this one comparison covers
    // three of the settings above.
    EXPECT_EQ(copy->getPass().state, renderer->getPass().state);
    EXPECT_FALSE(copy->isRenderingOptionEnabled(SPK::RENDERING_OPTION_DEPTH_WRITE));
    // Changes to the copy must not show in the original, as they would if both shared one pass.
    copy->setScale(5.0f, 5.0f);
    copy->setBlendMode(0);
    EXPECT_EQ(renderer->getScaleX(), 2.0f);
    EXPECT_EQ(renderer->getPass().state & RenderState::BLEND_MASK, 0x1200u);
}

TEST_F(QuadRendererTest, BoundingBoxesReachTheQuadCorners) {
    auto renderer = QuadParticleSystemRenderer::create(*env.render, 3.0f, 4.0f);
    auto system = systemWith(renderer, 1, Vec(1, 0, 0), 1.0f);
    Vec low(0.0f), high(0.0f);
    // A quad may turn any way, so the box reaches half its diagonal in all directions: sqrt(3 * 3
    // + 4 * 4) = 5 around (1, 0, 0), which gives -4 to 6 along x.
    renderer->computeAABB(low, high, *system->getGroup(0), nullptr);
    EXPECT_TRUE(near(low, Vec(-4, -5, -5)));
    EXPECT_TRUE(near(high, Vec(6, 5, 5)));
    system->getGroup(0)->setParamInterpolator(SPK::PARAM_SCALE, SPK::DefaultInitializer<float>::create(0.5f));
    // The living particle has to be replaced by one born with the new scale. At 0.5 the reach is
    // 2.5, so x runs from -1.5 to 3.5.
    system->getGroup(0)->empty();
    system->getGroup(0)->getEmitter(0)->resetTank();
    system->updateParticles(0.01f);
    renderer->computeAABB(low, high, *system->getGroup(0), nullptr);
    EXPECT_TRUE(near(low, Vec(-1.5f, -2.5f, -2.5f)));
    EXPECT_TRUE(near(high, Vec(3.5f, 2.5f, 2.5f)));
}

TEST_F(QuadRendererTest, TheFactoryNeedsALoadedTexture) {
    // Nothing has been loaded yet, so the factory returns null and makes no renderer without its
    // texture.
    EXPECT_EQ(createQuadParticleSystemRenderer(*env.render, env.resources, glm::vec2(1.0f),
                                               Id("data/textures/spark.texture"), true),
              nullptr);
    env.copyFromRepo("data/textures/spark.texture");
    env.copyFromRepo("data/textures/spark.png");
    ASSERT_TRUE(env.load({"data/textures/spark.texture"}));
    auto renderer = createQuadParticleSystemRenderer(*env.render, env.resources, glm::vec2(2.0f, 0.5f),
                                                     Id("data/textures/spark.texture"), false);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->getTexturingMode(), SPK::TEXTURE_MODE_2D);
    EXPECT_EQ(renderer->getScaleX(), 2.0f);
    EXPECT_EQ(renderer->getScaleY(), 0.5f);
    // The last argument of the factory, false here, leaves the pass without a depth test.
    EXPECT_EQ(renderer->getPass().state & RenderState::DEPTH_TEST_MASK, 0u);
    const auto* texture = static_cast<const Texture*>(env.resources.getResource(Id("data/textures/spark.texture")));
    ASSERT_NE(texture, nullptr);
    // The texture's handle sits in the first word of the pass's second parameter.
    EXPECT_EQ(renderer->getPass().params()[1].value.words[0], texture->handle);
}

}  // namespace
}  // namespace grelt
