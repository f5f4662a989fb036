/*
 * Exercises the Metal back end from resource creation to finished pixels. Resources are named by
 * handles, with 0 meaning failure, and the tests check creation, lookup, reuse and refusal for
 * each kind. Drawing tests run a body between frameBegin and frameEnd inside the view's draw call,
 * wait for the GPU, then read pixels of the presented frame. Uniform values live in one block that
 * belongs to the back end, and pipelines are made at the first draw that needs them. Several tests
 * cover frames that cannot finish: no drawable, no view, or no memory.
 */
#include "engine/render/metal/RenderBackendMetal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/resources/ImageDecoders.h"
#include "engine/resources/MemoryDataSource.h"
#include "tests/engine/render/metal/MetalRenderTestSupport.h"
#include "tests/support/AllocationWatch.h"

namespace grelt {
namespace {

using test::kSize;
using test::near;
using test::RGBA;

// Gives each test a fresh surface and back end. The surface is declared first, so it outlives the
// back end that holds its view. The back end sits behind a pointer because some tests replace or
// destroy it midway.
class RenderBackendMetalTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_unique<RenderBackendMetal>(surface.params);
        const glm::mat4 identity(1.0f);
        // An identity matrix makes quad coordinates clip coordinates: -1 to 1 covers the whole
        // view. It is written straight into the block, 16 floats in 64 bytes, because no shared
        // state runs in these tests to supply it.
        std::memcpy(backend->uniformBlock().worldViewProjectionMatrix, glm::value_ptr(identity), 64);
    }

    GpuProgramHandle coloredProgram() {
        return backend->createGpuProgram("ColoredPass_VertexMain", "ColoredPass_FragmentMain");
    }

    // One frame through the view: body runs between frameBegin and frameEnd.
    void frame(const std::function<void()>& body) {
        // The stored function refers to body, which lives only for this call. A test that draws
        // the view itself must therefore set its own function first.
        surface.delegate.onDraw = [&] {
            backend->frameBegin();
            body();
            backend->frameEnd();
        };
        surface.view.draw();
        // Pixels are read right after this helper returns, so the GPU must have finished the
        // frame.
        backend->waitIdle();
    }

    // Draws a full-screen quad with the colored program; returns its handle.
    void drawQuad(GpuProgramHandle program, VertexBufferHandle buffer, std::uint64_t state) {
        backend->bindGpuProgram(program);
        // The state word is given with every draw, so no test depends on what an earlier draw left
        // set.
        backend->setState(state);
        backend->bindVertexBuffer(buffer, 0);
        backend->draw(PrimitiveType::TRIANGLES, 6);
    }

    // The order of these two members decides that the back end is destroyed before its view.
    test::MetalView surface;
    std::unique_ptr<RenderBackendMetal> backend;
};

TEST_F(RenderBackendMetalTest, ReportsTheMetalIdAndCapabilities) {
    EXPECT_EQ(backend->getID(), RenderBackendID::METAL);
    EXPECT_EQ(backend->getCaps().maxTextureSize, 4096u);
    EXPECT_EQ(backend->getCaps().maxAnisotropy, 16.0f);
}

// Data under 4096 bytes goes into a transient buffer, whether static or dynamic, and that buffer
// reports 4096 whatever it was given. Larger static data reports its own size, and larger dynamic
// data gets three copies: 200 x 56 = 11200 bytes each, 33600 in all.
TEST_F(RenderBackendMetalTest, VertexBufferKindFollowsSizeAndUse) {
    struct Case {
        const char* label;
        // One row binds this reference to a temporary format. Brace initialisation of the
        // aggregate keeps that temporary alive as long as the array.
        const VertexFormat& format;
        std::uint32_t vertices;
        bool dynamic;
        std::size_t size;  // getSize
    };
    const Case cases[] = {
        {"6-vertex sprite, 216 bytes: transient", vertexFormatP3Tx2C4(), 6, false, 4096},
        {"4095 bytes is still transient", VertexFormat{VertexAttribute::TEXCOORD}, 511, false, 4096},
        {"200-vertex mesh, 11200 bytes: static", vertexFormatP3N3Tx2Tan3Bitan3(), 200, false, 11200},
        {"small dynamic: transient", vertexFormatP3Tx2C4(), 100, true, 4096},
        {"large dynamic: ring of three", vertexFormatP3N3Tx2Tan3Bitan3(), 200, true, 3 * 11200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The buffer is exactly vertices x stride bytes long, since creation is told only the
        // vertex count and reads that much.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.vertices) * c.format.stride, 7);
        const VertexBufferHandle handle =
            c.dynamic ? backend->createDynamicVertexBuffer(c.format, c.vertices, bytes.data())
                      : backend->createStaticVertexBuffer(c.format, c.vertices, bytes.data());
        ASSERT_NE(handle, 0u);
        ASSERT_NE(backend->getVertexBuffer(handle), nullptr);
        EXPECT_EQ(backend->getVertexBuffer(handle)->getSize(), c.size);
        EXPECT_EQ(backend->getVertexBuffer(handle)->format(), c.format);
    }
    // All five buffers are still alive here, and only the large dynamic one is a ring: 100 x 36 =
    // 3600 bytes was too small to need one.
    EXPECT_EQ(backend->dynamicBufferCount(), 1u);
}

TEST_F(RenderBackendMetalTest, DynamicRingAdvancesEachFrameAndLeavesTheListOnDestroy) {
    // A null data pointer is accepted: the buffer is created and can be filled later.
    const VertexBufferHandle handle =
        backend->createDynamicVertexBuffer(vertexFormatP3N3Tx2Tan3Bitan3(), 200, nullptr);
    ASSERT_NE(handle, 0u);
    // The cast doubles as a check that this size and use led to a ring.
    const auto* ring = dynamic_cast<const MetalDynamicVertexBuffer*>(backend->getVertexBuffer(handle));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->currentIndex(), 0);
    frame([] {});
    // Each frame moves the ring on by one, even a frame that draws nothing: 0, 1, 2 and back to 0
    // after three frames.
    EXPECT_EQ(ring->currentIndex(), 1);
    frame([] {});
    frame([] {});
    EXPECT_EQ(ring->currentIndex(), 0);
    backend->destroyVertexBuffer(handle);
    EXPECT_EQ(backend->dynamicBufferCount(), 0u);
    frame([] {});  // the ring is gone; frames must not touch it
}

TEST_F(RenderBackendMetalTest, TrilinearSingleLevelTextureGetsAGeneratedMipChain) {
    const TextureHandle trilinear =
        backend->createTexture(test::solidImage(256, 128, {10, 200, 30, 255}), TextureFlag::TRILINEAR | TextureFlag::WRAP);
    ASSERT_NE(trilinear, 0u);
    MTL::TexturePtr texture = backend->getTexture(trilinear);
    ASSERT_NE(texture, nullptr);
    // A full chain for 256 x 128 halves the longer side down to 1: 256, 128 and so on to 1 makes 9
    // levels, of which number 8 is a single pixel.
    EXPECT_EQ(texture->mipmapLevelCount(), 9u);
    std::uint8_t last[4] = {};
    texture->getBytes(last, 4, MTL::Region::Make2D(0, 0, 1, 1), 8);
    EXPECT_EQ(last[1], 200);  // generated, not left empty

    const TextureHandle nearest =
        backend->createTexture(test::solidImage(256, 128, {1, 2, 3, 4}), TextureFlag::NEAREST | TextureFlag::WRAP);
    // Nearest filtering never reads smaller levels, so the same size keeps only its one level.
    EXPECT_EQ(backend->getTexture(nearest)->mipmapLevelCount(), 1u);
    EXPECT_EQ(backend->getLastFrameStats().liveTextures(), 2u);
}

// Loader threads build the mip chain ahead of creation; the texture made
// from it must hold the very pixels of the chain the back end generates.
TEST_F(RenderBackendMetalTest, MipChainBuiltAheadMatchesTheGeneratedOne) {
    // The sizes cover the awkward halvings: odd sides, a side that is already 1, and an image much
    // taller than wide. Their chains have 6, 7 and 8 levels.
    for (const auto& [width, height] : {std::pair{37u, 20u}, std::pair{64u, 1u}, std::pair{3u, 130u}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        PixelData image = test::solidImage(width, height, {0, 0, 0, 0});
        std::vector<std::uint8_t>& bytes = image.levels[0].bytes;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Neighbouring bytes get unrelated values. A solid image would average to itself at
            // each level and hide a difference between the two filters.
            bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
        }
        PixelData ahead = image;
        // Only the copy gets its levels here; the original keeps one level, so the back end has to
        // generate the rest.
        appendMipChain(ahead);
        const TextureHandle generated = backend->createTexture(image, TextureFlag::TRILINEAR);
        const TextureHandle built = backend->createTexture(ahead, TextureFlag::TRILINEAR);
        ASSERT_NE(generated, 0u);
        ASSERT_NE(built, 0u);
        const MTL::TexturePtr g = backend->getTexture(generated);
        const MTL::TexturePtr b = backend->getTexture(built);
        ASSERT_EQ(b->mipmapLevelCount(), g->mipmapLevelCount());
        ASSERT_EQ(ahead.levels.size(), g->mipmapLevelCount());
        // Level 0 is the same input for both textures, so the comparison starts at the first
        // computed level.
        for (MTL::UInteger level = 1; level < g->mipmapLevelCount(); ++level) {
            const MTL::Texture::Level l = g->level(level);
            std::vector<std::uint8_t> fromGpu(l.width * l.height * 4), fromLoader(fromGpu.size());
            g->getBytes(fromGpu.data(), l.width * 4, MTL::Region::Make2D(0, 0, l.width, l.height), level);
            b->getBytes(fromLoader.data(), l.width * 4, MTL::Region::Make2D(0, 0, l.width, l.height), level);
            EXPECT_EQ(fromLoader, fromGpu) << "level " << level;
            // Compared with the loader's own bytes as well, to show that the upload changed
            // nothing.
            EXPECT_EQ(fromLoader, ahead.levels[level].bytes) << "level " << level;
        }
    }
}

TEST_F(RenderBackendMetalTest, UnusableImagesAreRefused) {
    PixelData rgb = test::solidImage(4, 4, {1, 2, 3, 4});
    // The bytes still fit four channels; the format alone must be enough to refuse the image.
    rgb.format = PixelFormat::RGB;
    PixelData truncated = test::solidImage(4, 4, {1, 2, 3, 4});
    // A 4 x 4 RGBA level needs 64 bytes. Accepting 10 would make the upload read past the end of
    // the vector.
    truncated.levels[0].bytes.resize(10);
    PixelData noLevels;
    PixelData wrongChain = test::solidImage(4, 4, {1, 2, 3, 4});
    wrongChain.levels.push_back(wrongChain.levels[0]);  // level 1 must be 2 x 2
    // A compressed 8 x 8 level needs 2 x 2 blocks of 8 bytes.
    PixelData shortCompressed;
    shortCompressed.format = PixelFormat::COMPRESSED;
    // One byte short of the 32 needed, which puts the check right at its limit.
    shortCompressed.levels.push_back(PixelData::Level{std::vector<std::uint8_t>(31, 0), 8, 8});
    for (const PixelData* pixels : {&rgb, &truncated, &noLevels, &wrongChain, &shortCompressed}) {
        EXPECT_EQ(backend->createTexture(*pixels, TextureFlag::NEAREST), 0u);
    }
    // Refused images must not count as live textures.
    EXPECT_EQ(backend->getLastFrameStats().liveTextures(), 0u);
}

TEST_F(RenderBackendMetalTest, EqualFlagsShareOneSamplerState) {
    const auto image = test::solidImage(2, 2, {0, 0, 0, 255});
    const TextureHandle a = backend->createTexture(image, TextureFlag::BILINEAR | TextureFlag::CLAMP);
    const TextureHandle b = backend->createTexture(image, TextureFlag::BILINEAR | TextureFlag::CLAMP);
    const TextureHandle c = backend->createTexture(image, TextureFlag::ANISOTROPIC | TextureFlag::WRAP);
    // Samplers are cached by their flags, so equal flags give the same object and not merely an
    // equal one.
    EXPECT_EQ(backend->getTextureSampler(a), backend->getTextureSampler(b));
    EXPECT_NE(backend->getTextureSampler(a), backend->getTextureSampler(c));
    // Three textures use two different sets of flags, hence two samplers.
    EXPECT_EQ(backend->samplerCacheSize(), 2u);

    const auto& clamp = backend->getTextureSampler(a)->descriptor();
    EXPECT_EQ(clamp.sAddressMode, MTL::SamplerAddressMode::ClampToEdge);
    EXPECT_EQ(clamp.minFilter, MTL::SamplerMinMagFilter::Linear);
    EXPECT_EQ(clamp.mipFilter, MTL::SamplerMipFilter::NotMipmapped);
    EXPECT_EQ(clamp.maxAnisotropy, 1u);
    const auto& aniso = backend->getTextureSampler(c)->descriptor();
    EXPECT_EQ(aniso.tAddressMode, MTL::SamplerAddressMode::Repeat);
    EXPECT_EQ(aniso.mipFilter, MTL::SamplerMipFilter::Linear);
    // The anisotropic sampler asks for the full 16 that the capabilities report.
    EXPECT_EQ(aniso.maxAnisotropy, 16u);
}

// A filtering the description did not name ("LINEAR" gives 0) is linear
// without mip levels, whichever sampler was made before it: it used to keep
// that one's filters, so textures filtered by the loaders' finishing order.
TEST_F(RenderBackendMetalTest, AnUnnamedFilteringIsLinearWhateverSamplerCameBefore) {
    const auto image = test::solidImage(2, 2, {0, 0, 0, 255});
    for (const TextureFlags before : {TextureFlag::NEAREST, TextureFlag::TRILINEAR, TextureFlag::BILINEAR}) {
        SCOPED_TRACE(before);
        // A new back end starts with an empty sampler cache, so the sampler made on the next line
        // is the only one that came before.
        backend = std::make_unique<RenderBackendMetal>(surface.params);
        backend->createTexture(image, before | TextureFlag::WRAP);
        // Only the address mode is given; no filtering flag is set.
        const TextureHandle unnamed = backend->createTexture(image, TextureFlag::CLAMP);
        ASSERT_NE(unnamed, 0u);
        const auto& sampler = backend->getTextureSampler(unnamed)->descriptor();
        EXPECT_EQ(sampler.minFilter, MTL::SamplerMinMagFilter::Linear);
        EXPECT_EQ(sampler.magFilter, MTL::SamplerMinMagFilter::Linear);
        EXPECT_EQ(sampler.mipFilter, MTL::SamplerMipFilter::NotMipmapped);
        EXPECT_EQ(sampler.sAddressMode, MTL::SamplerAddressMode::ClampToEdge);
    }
}

TEST_F(RenderBackendMetalTest, NullAndDestroyedHandlesAreRefused) {
    const auto image = test::solidImage(2, 2, {9, 9, 9, 255});
    const TextureHandle first = backend->createTexture(image, TextureFlag::NEAREST);
    backend->destroyTexture(first);
    backend->destroyTexture(first);  // twice: the count must not drop again
    backend->destroyTexture(0);
    EXPECT_EQ(backend->getLastFrameStats().liveTextures(), 0u);

    // The freed slot is used again, and the handle differs because it also carries a generation.
    // That difference lets a stale handle be told from the slot's new occupant.
    const TextureHandle second = backend->createTexture(image, TextureFlag::NEAREST);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);  // same slot, new generation
    EXPECT_EQ(backend->getTexture(first), nullptr);
    backend->destroyTexture(first);  // stale: must not destroy the new occupant
    EXPECT_NE(backend->getTexture(second), nullptr);
    EXPECT_EQ(backend->getLastFrameStats().liveTextures(), 1u);

    const GpuProgramHandle program = coloredProgram();
    backend->destroyGpuProgram(program);
    // Looking up a uniform in a destroyed program gives the null handle, the same answer as for
    // program 0.
    EXPECT_EQ(backend->getUniform(program, "material_diffuse"), 0u);
    EXPECT_EQ(backend->getUniform(0, "material_diffuse"), 0u);
    backend->destroyVertexBuffer(0);
    // A number that was never handed out must be ignored just like the null handle.
    backend->destroyIndexBuffer(12345);
}

TEST_F(RenderBackendMetalTest, TablesStopAtTheirSizeInsteadOfOverflowing) {
    const std::uint16_t index = 0;
    std::vector<IndexBufferHandle> handles;
    for (std::uint32_t i = 0; i < RenderBackendMetal::kTableSize; ++i) {
        handles.push_back(backend->createIndexBuffer(1, &index, false));
        ASSERT_NE(handles.back(), 0u) << i;
    }
    // Asked twice, because a failed creation must leave the full table as it was and fail the same
    // way again.
    EXPECT_EQ(backend->createIndexBuffer(1, &index, false), 0u);
    EXPECT_EQ(backend->createIndexBuffer(1, &index, false), 0u);
    backend->destroyIndexBuffer(handles[100]);
    // One freed slot is enough for creation to work again, wherever in the table it lies.
    EXPECT_NE(backend->createIndexBuffer(1, &index, false), 0u);
}

TEST_F(RenderBackendMetalTest, ProgramsNeedBothFunctionsAndEveryCreationEmptiesThePipelineCache) {
    // Either function missing is enough to refuse the program.
    EXPECT_EQ(backend->createGpuProgram("ColoredPass_VertexMain", "NoSuchFunction"), 0u);
    EXPECT_EQ(backend->createGpuProgram("NoSuchFunction", "ColoredPass_FragmentMain"), 0u);

    const GpuProgramHandle program = coloredProgram();
    ASSERT_NE(program, 0u);
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    frame([&] { drawQuad(program, buffer, 0x64); });
    // The pipeline is built by the draw, not by creating the program.
    EXPECT_EQ(backend->pipelineCacheSize(), 1u);
    EXPECT_EQ(backend->createGpuProgram("x", "y"), 0u);  // a failed creation empties it too
    // Because creation empties the cache, the next draw of any program has to build its pipeline
    // again; creating programs between frames therefore has a cost.
    EXPECT_EQ(backend->pipelineCacheSize(), 0u);
    frame([&] { drawQuad(program, buffer, 0x64); });
    EXPECT_EQ(backend->pipelineCacheSize(), 1u);
    coloredProgram();
    EXPECT_EQ(backend->pipelineCacheSize(), 0u);
}

TEST_F(RenderBackendMetalTest, UniformsAreClassifiedAndWrittenAtTheirPlaces) {
    const GpuProgramHandle program = coloredProgram();
    EXPECT_EQ(backend->getUniform(program, "not_a_uniform"), 0u);
    const UniformHandle diffuse = backend->getUniform(program, "material_diffuse");
    const UniformHandle shininess = backend->getUniform(program, "material_shininess");
    const UniformHandle wvp = backend->getUniform(program, "u_worldViewProjectionMatrix");
    const UniformHandle noise = backend->getUniform(program, "noiseMap");
    // A uniform handle is the entry's position plus one, which leaves 0 free to mean "none". That
    // is why the entries below are indexed with the handle minus one.
    EXPECT_EQ(diffuse, 1u);
    EXPECT_EQ(backend->getUniform(program, "material_diffuse"), diffuse);
    // The unknown name added no entry, and asking twice for material_diffuse added just one.
    ASSERT_EQ(backend->getProgramUniforms(program)->size(), 4u);
    const auto& entries = *backend->getProgramUniforms(program);
    EXPECT_EQ(entries[wvp - 1].kind, UniformKind::SHARED);
    EXPECT_EQ(entries[noise - 1].kind, UniformKind::SAMPLER);
    // A sampler entry also records the fragment texture slot that its name belongs to.
    EXPECT_EQ(entries[noise - 1].textureIndex, 3u);
    EXPECT_EQ(entries[noise - 1].place, 612);

    // A copy of the whole block, so that a stray write anywhere in it would show, not only one at
    // an expected place.
    const MetalUniformBlock before = backend->uniformBlock();
    const float value[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    backend->setUniformValue(program, 0, value);
    // The program has four entries, so handle 5 lies just past the last one.
    backend->setUniformValue(program, 5, value);
    backend->setUniformValue(program, wvp, value);  // shared: written only by the shared state
    EXPECT_EQ(std::memcmp(&before, &backend->uniformBlock(), sizeof(before)), 0);

    backend->setUniformValue(program, diffuse, value);
    backend->setUniformValue(program, shininess, value);
    const auto& block = backend->uniformBlock();
    EXPECT_EQ(block.materialDiffuse[3], 0.4f);
    // Four floats were passed, but a scalar takes just the first of them.
    EXPECT_EQ(block.materialShininess, 0.1f);
    EXPECT_EQ(block.speed, 0.0f);  // a scalar copies 4 bytes only
}

TEST_F(RenderBackendMetalTest, BoundTextureReachesItsFragmentSlotThroughTheUnit) {
    const GpuProgramHandle program = coloredProgram();
    const UniformHandle diffuseMap = backend->getUniform(program, "diffuseMap");
    const UniformHandle diffuse = backend->getUniform(program, "material_diffuse");
    const TextureHandle green = backend->createTexture(test::solidImage(2, 2, {0, 255, 0, 255}), TextureFlag::NEAREST);
    // Two things are recorded: unit 2 holds the texture, and the uniform block holds the number 2
    // at the place of diffuseMap. The draw follows that number to find the texture for the
    // fragment slot.
    backend->bindTexture(program, green, diffuseMap, 2);
    EXPECT_EQ(backend->textureUnit(2), green);
    EXPECT_EQ(backend->uniformBlock().diffuseMap, 2u);
    backend->bindTexture(program, green, diffuseMap, 8);  // no ninth unit
    // The refused bind must leave the earlier number in place; a stored 8 would point past the
    // last unit.
    EXPECT_EQ(backend->uniformBlock().diffuseMap, 2u);

    const float white[4] = {1, 1, 1, 1};
    // The block starts out as zeros and the shader tints with this value, so it must be white for
    // the texture's own colour to show.
    backend->setUniformValue(program, diffuse, white);
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    frame([&] { drawQuad(program, buffer, 0); });
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{0, 255, 0, 255}));
}

// A Metal pipeline fixes shaders, vertex layout, pixel formats and blending, while depth state and
// culling are set on the encoder. Only a change of blending should therefore cost a new pipeline.
TEST_F(RenderBackendMetalTest, DepthAndCullingChangesShareOnePipelineBlendingDoesNot) {
    const GpuProgramHandle program = coloredProgram();
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    frame([&] {
        drawQuad(program, buffer, 0x64);
        drawQuad(program, buffer, 0x00);
        drawQuad(program, buffer, 0x14);
    });
    EXPECT_EQ(backend->pipelineCacheSize(), 1u);
    // Unlike the pipelines, each of the three depth settings needs a state object of its own.
    EXPECT_EQ(backend->depthStencilStateCount(), 3u);  // test+write, none, test only
    // This word is 0x64 with the bits 0x3200 added, and those bits alone lead to a second
    // pipeline.
    frame([&] { drawQuad(program, buffer, 0x3264); });
    EXPECT_EQ(backend->pipelineCacheSize(), 2u);
    // The counter covers the last frame alone: one draw, not the three of the frame before added
    // to it.
    EXPECT_EQ(backend->getLastFrameStats().counters[0], 1u);
}

TEST_F(RenderBackendMetalTest, CullingFollowsTheStateWord) {
    const GpuProgramHandle program = coloredProgram();
    const UniformHandle diffuse = backend->getUniform(program, "material_diffuse");
    const UniformHandle diffuseMap = backend->getUniform(program, "diffuseMap");
    const TextureHandle white = backend->createTexture(test::solidImage(1, 1, {255, 255, 255, 255}), TextureFlag::NEAREST);
    backend->bindTexture(program, white, diffuseMap, 0);
    const float one[4] = {1, 1, 1, 1};
    backend->setUniformValue(program, diffuse, one);
    // Counter-clockwise on screen: a front face.
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 0, 0, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    struct Case {
        std::uint64_t state;
        bool drawn;
    };
    // Only 0x10 removes a front face. With both bits set, 0x30, the quad is still drawn.
    for (const Case c : {Case{0x00, true}, Case{0x20, true}, Case{0x10, false}, Case{0x30, true}}) {
        frame([&] { drawQuad(program, buffer, c.state); });
        // Where nothing is drawn the pixel keeps the clear colour, which is black with alpha 0.
        EXPECT_TRUE(near(surface.pixel(5, 5), c.drawn ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 0, 0})) << c.state;
    }
}

TEST_F(RenderBackendMetalTest, IndexedDrawsNeedALiveIndexBuffer) {
    const GpuProgramHandle program = coloredProgram();
    const UniformHandle diffuse = backend->getUniform(program, "material_diffuse");
    const UniformHandle diffuseMap = backend->getUniform(program, "diffuseMap");
    const TextureHandle white = backend->createTexture(test::solidImage(1, 1, {255, 255, 255, 255}), TextureFlag::NEAREST);
    backend->bindTexture(program, white, diffuseMap, 0);
    const float one[4] = {1, 1, 1, 1};
    backend->setUniformValue(program, diffuse, one);
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {0, 0, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    const std::uint16_t indices[] = {0, 1, 2, 3, 4, 5};
    const IndexBufferHandle index = backend->createIndexBuffer(6, indices, false);
    // Destroyed at once: the handle is now stale, and the frames below use it on purpose.
    backend->destroyIndexBuffer(index);

    frame([&] {
        backend->bindGpuProgram(program);
        backend->bindVertexBuffer(buffer, 0);
        backend->bindIndexBuffer(index);
        // An indexed draw whose index buffer is gone must draw nothing. Falling back to a plain
        // draw would show the quad, as these indices are simply 0 to 5.
        backend->draw(PrimitiveType::TRIANGLES, 6);
    });
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{0, 0, 0, 0}));

    // Binding the vertex buffer after the index buffer makes the draw plain.
    frame([&] {
        backend->bindGpuProgram(program);
        backend->bindIndexBuffer(index);
        // The order of the two binds decides the kind of draw: a vertex buffer bound last turns
        // indexing off, so the stale index handle no longer matters.
        backend->bindVertexBuffer(buffer, 0);
        backend->draw(PrimitiveType::TRIANGLES, 6);
    });
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{0, 0, 255, 255}));

    const IndexBufferHandle live = backend->createIndexBuffer(6, indices, false);
    frame([&] {
        backend->bindGpuProgram(program);
        backend->bindVertexBuffer(buffer, 0);
        backend->bindIndexBuffer(live);
        backend->draw(PrimitiveType::TRIANGLES, 3);  // the lower-right triangle only
    });
    // Row 0 is the top of the picture, so (28, 28) lies near the lower-right corner, inside the
    // first triangle, and (3, 3) lies in the half that was left out.
    EXPECT_TRUE(near(surface.pixel(28, 28), RGBA{0, 0, 255, 255}));
    EXPECT_TRUE(near(surface.pixel(3, 3), RGBA{0, 0, 0, 0}));
}

// A white textured colored-program setup for pixel tests; returns the program.
GpuProgramHandle whiteColoredProgram(RenderBackendMetal& backend) {
    const GpuProgramHandle program = backend.createGpuProgram("ColoredPass_VertexMain", "ColoredPass_FragmentMain");
    const UniformHandle diffuse = backend.getUniform(program, "material_diffuse");
    const UniformHandle diffuseMap = backend.getUniform(program, "diffuseMap");
    const TextureHandle white = backend.createTexture(test::solidImage(1, 1, {255, 255, 255, 255}), TextureFlag::NEAREST);
    backend.bindTexture(program, white, diffuseMap, 0);
    const float one[4] = {1, 1, 1, 1};
    backend.setUniformValue(program, diffuse, one);
    return program;
}

TEST_F(RenderBackendMetalTest, ScissorLimitsDrawingOnlyWhileOn) {
    const GpuProgramHandle program = whiteColoredProgram(*backend);
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    // Scissor is set on a frame's encoder, and there is none yet. If this call were remembered,
    // the 1 x 1 rectangle could cut down the drawing below.
    backend->setScissorTest(true, 0, 0, 1, 1);  // no frame open: no effect
    frame([&] {
        backend->setScissorTest(true, 8, 4, 4, 2);
        drawQuad(program, buffer, 0);
    });
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) lit += surface.pixel(x, y)[0] == 255 ? 1 : 0;
    // The rectangle starts at (8, 4) and is 4 wide and 2 high, so 8 pixels are lit: columns 8 to
    // 11 in rows 4 and 5.
    EXPECT_EQ(lit, 8);
    EXPECT_EQ(surface.pixel(8, 4)[0], 255);
    // Column 12 is the first one outside the rectangle.
    EXPECT_EQ(surface.pixel(12, 4)[0], 0);
    frame([&] {
        // Metal rejects a scissor rectangle that reaches outside the render target, so it has to
        // be cut to the surface before it is passed on.
        backend->setScissorTest(true, -5, -5, 1000, 1000);  // kept inside the surface
        drawQuad(program, buffer, 0);
        // With the test off the empty rectangle is not used as a limit; the full surface is drawn
        // again.
        backend->setScissorTest(false, 0, 0, 0, 0);
        drawQuad(program, buffer, 0);
    });
    EXPECT_TRUE(near(surface.pixel(31, 31), RGBA{255, 255, 255, 255}));
}

TEST_F(RenderBackendMetalTest, DynamicBufferUpdatedOnceShowsAnOlderRingBufferNextFrame) {
    const GpuProgramHandle program = whiteColoredProgram(*backend);
    // 120 vertices of 36 bytes: too large to travel with the draw.
    auto makeQuads = [](std::array<float, 4> colour) {
        VertexData data(vertexFormatP3Tx2C4());
        // Twenty quads of 6 vertices make 120 x 36 = 4320 bytes, just over the 4096 limit, so the
        // data goes into a ring of buffers.
        for (int i = 0; i < 20; ++i) {
            auto q = test::quad(-1, -1, 1, 1, 0.5f, colour);
            // The size before growing is the byte offset where the new quad goes.
            const std::size_t at = data.size();
            data.addVertices(6);
            std::memcpy(const_cast<std::uint8_t*>(data.data()) + at, q.data(), q.size());
        }
        return data;
    };
    const VertexData green = makeQuads({0, 1, 0, 1});
    const VertexData red = makeQuads({1, 0, 0, 1});
    const VertexBufferHandle buffer = backend->createDynamicVertexBuffer(green.format(), 120, green.data());
    // The rest of the test makes sense only for a ring, so it stops here if the size led to
    // another kind.
    ASSERT_NE(dynamic_cast<const MetalDynamicVertexBuffer*>(backend->getVertexBuffer(buffer)), nullptr);
    frame([&] {
        // Only the ring's current buffer turns red. Creation had filled the others with green.
        backend->updateVertexBuffer(buffer, 0, 120, red.data());
        // Vertices 100 to 120 would be one more than the 120 that exist, and the update is dropped
        // whole.
        backend->updateVertexBuffer(buffer, 100, 21, red.data());  // past the end: ignored
        drawQuad(program, buffer, 0);
    });
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{255, 0, 0, 255}));
    frame([&] { drawQuad(program, buffer, 0); });
    // The ring has moved on to a buffer the update never reached. Whoever changes a dynamic buffer
    // must write it again each frame for the change to stay visible.
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{0, 255, 0, 255}));
}

TEST_F(RenderBackendMetalTest, UniformValuesOutliveTheProgramThatSetThem) {
    const GpuProgramHandle writer = whiteColoredProgram(*backend);
    const float blue[4] = {0, 0, 1, 1};
    backend->setUniformValue(writer, backend->getUniform(writer, "material_diffuse"), blue);
    // A second program that never names "material_diffuse".
    const GpuProgramHandle reader = backend->createGpuProgram("ColoredPass_VertexMain", "ColoredPass_FragmentMain");
    // Unit 0 still holds the white texture that the helper bound, so it is reused instead of
    // making another.
    backend->bindTexture(reader, backend->textureUnit(0), backend->getUniform(reader, "diffuseMap"), 0);
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    frame([&] { drawQuad(reader, buffer, 0); });
    // The value sits in the back end's one uniform block, not in a program. A program that never
    // sets a uniform draws with whatever the last writer left there.
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{0, 0, 255, 255}));
}

TEST_F(RenderBackendMetalTest, FramesWithoutADrawableStillCompleteAndDrawNothing) {
    surface.view.setDrawablesAvailable(false);
    const GpuProgramHandle program = coloredProgram();
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    // More frames than slots: each must give its slot back.
    for (int i = 0; i < 3 * RenderBackendMetal::kFramesInFlight; ++i) {
        backend->frameBegin();
        EXPECT_FALSE(backend->hasFrameEncoder());
        // With no encoder open, these calls have nothing to act on and must simply return.
        backend->setScissorTest(true, 1, 1, 2, 2);
        backend->setViewport(Viewport{0, 0, 4, 4});
        drawQuad(program, buffer, 0x64);
        backend->frameEnd();
    }
    // The draws returned before a pipeline was looked up, so none was built or counted.
    EXPECT_EQ(backend->pipelineCacheSize(), 0u);
    EXPECT_EQ(backend->getLastFrameStats().counters[0], 0u);
    EXPECT_EQ(surface.view.lastPresentedTexture(), nullptr);
}

// A frame cut short (memory ran out while it was drawn) is left open. With
// memory still short, the next frame, waiting for the GPU and destruction
// each drop it without asking for any: nothing leaves the destructor, and
// its slot comes back, so more cut-short frames than slots never stop the
// frames after them. Its half-drawn picture is never shown.
TEST_F(RenderBackendMetalTest, AFrameCutShortIsDroppedWithoutMemoryAndItsSlotComesBack) {
    // The test makes allocations fail on demand, which works only where the allocation hooks are
    // active.
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    const GpuProgramHandle program = coloredProgram();
    const TextureHandle green = backend->createTexture(test::solidImage(2, 2, {0, 255, 0, 255}), TextureFlag::NEAREST);
    backend->bindTexture(program, green, backend->getUniform(program, "diffuseMap"), 0);
    const float white[4] = {1, 1, 1, 1};
    backend->setUniformValue(program, backend->getUniform(program, "material_diffuse"), white);
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    backend->setClearData(glm::vec3(1.0f, 0.0f, 0.0f), 1.0f);
    // One complete frame puts a known red picture on the surface, with alpha 0 from the clear. Any
    // half-drawn frame shown later would replace it with green.
    frame([] {});
    ASSERT_TRUE(near(surface.pixel(0, 0), RGBA{255, 0, 0, 0}));
    // Begins a frame and draws, but never ends it, as if an exception had left the draw halfway.
    // The function stays set on the view, so the draws further down run it again.
    const auto cutShort = [&] {
        surface.delegate.onDraw = [&] {
            backend->frameBegin();
            drawQuad(program, buffer, 0);
        };
        surface.view.draw();
        ASSERT_TRUE(backend->hasFrameEncoder());
    };
    // Taken after the whole red frame, as the number that the dropped frames must not change.
    const std::uint64_t submitted = backend->lastFrameSubmitted();
    // The loop runs one time more than there are slots and leaves two frames open per round, so a
    // single kind of drop that lost its slot would already block.
    for (int i = 0; i <= RenderBackendMetal::kFramesInFlight; ++i) {
        SCOPED_TRACE(i);
        cutShort();
        ::test::AllocationWatch::failing = true;
        // First way to drop an open frame: waiting for the GPU, with each allocation failing.
        backend->waitIdle();
        EXPECT_THROW(surface.view.draw(), std::bad_alloc) << "the next frame finds no memory for itself";
        ::test::AllocationWatch::failing = false;
        EXPECT_FALSE(backend->hasFrameEncoder());
        // This time nothing waits in between, so the next frame's own beginning has to drop the
        // open one before it fails for lack of memory.
        cutShort();
        ::test::AllocationWatch::failing = true;
        EXPECT_THROW(surface.view.draw(), std::bad_alloc);
        ::test::AllocationWatch::failing = false;
    }
    EXPECT_EQ(backend->lastFrameSubmitted(), submitted) << "no frame cut short counts as submitted";
    EXPECT_TRUE(near(surface.pixel(0, 0), RGBA{255, 0, 0, 0})) << "nothing cut short was shown";
    frame([&] { drawQuad(program, buffer, 0); });
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{0, 255, 0, 255})) << "a whole frame after them draws and shows";

    cutShort();
    ::test::AllocationWatch::failing = true;
    // Third way: destruction with a frame still open. An exception leaving the destructor would
    // end the program, so it must manage without allocating.
    backend.reset();
    ::test::AllocationWatch::failing = false;
    // The surface outlives the back end, so its last whole frame, the green one, can still be
    // read.
    EXPECT_TRUE(near(surface.pixel(16, 16), RGBA{0, 255, 0, 255}));
}

TEST_F(RenderBackendMetalTest, WithoutAViewNothingIsMadeAndNothingBlocks) {
    // The parameters are left at their defaults, with no native view set.
    EngineInitParams params;
    RenderBackendMetal headless(params);
    EXPECT_EQ(headless.createGpuProgram("ColoredPass_VertexMain", "ColoredPass_FragmentMain"), 0u);
    EXPECT_EQ(headless.createTexture(test::solidImage(1, 1, {0, 0, 0, 0}), 0), 0u);
    // Repeated so that a frame which took a slot without returning it would come to a halt here.
    for (int i = 0; i < 5; ++i) {
        headless.frameBegin();
        headless.frameEnd();
    }
}

TEST_F(RenderBackendMetalTest, ClearUsesTheClearDataWithZeroAlpha) {
    backend->setClearData(glm::vec3(1.0f, 0.5f, 0.0f), 1.0f);
    frame([] {});
    // Half intensity is 127.5 of 255, so either neighbouring value passes. Alpha is 0 because the
    // clear data has a colour and a depth but no alpha.
    EXPECT_TRUE(near(surface.pixel(0, 0), RGBA{255, 128, 0, 0}));
    EXPECT_TRUE(near(surface.pixel(31, 31), RGBA{255, 128, 0, 0}));
}

// Builds one level of four identical 8-byte blocks, 32 bytes. That fits 8 x 8 at 4 bits per pixel,
// and 16 x 8 at 2 bits per pixel.
PixelData compressedImage(std::uint32_t internalFormat, std::uint32_t width, std::uint32_t height,
                          std::uint32_t colours) {
    PixelData pixels;
    pixels.format = PixelFormat::COMPRESSED;
    pixels.glInternalFormat = internalFormat;
    pixels.glBaseInternalFormat = 0x1907;
    PixelData::Level level;
    level.width = width;
    level.height = height;
    // Blocks whose modulation 0 shows colour A alone.
    for (int block = 0; block < 4; ++block) {
        for (int i = 0; i < 8; ++i) {
            // The first four bytes are the modulation, all zero; the last four are the colour word
            // with its lowest byte first.
            level.bytes.push_back(i < 4 ? 0 : static_cast<std::uint8_t>(colours >> (8 * (i - 4))));
        }
    }
    pixels.levels.push_back(std::move(level));
    return pixels;
}

TEST_F(RenderBackendMetalTest, CompressedImagesBecomeThePvrtcVariantTheirInternalFormatNames) {
    // Colour A translucent: alpha 3 of 7, red 15 of 15.
    const std::uint32_t translucentRed = (3u << 12) | (15u << 8);
    // Width is 16 for the 2-bit formats so that the same 32 bytes fill the level. The RGB formats
    // have no alpha to give, so they read back as 255 from the very same blocks.
    const struct {
        std::uint32_t internalFormat;
        std::uint32_t width;
        MTL::PixelFormat format;
        int alpha;
    } cases[] = {
        {0x8C00, 8, MTL::PixelFormat::PVRTC_RGB_4BPP, 255},
        {0x8C01, 16, MTL::PixelFormat::PVRTC_RGB_2BPP, 255},
        {0x8C02, 8, MTL::PixelFormat::PVRTC_RGBA_4BPP, 109},
        {0x8C03, 16, MTL::PixelFormat::PVRTC_RGBA_2BPP, 109},
        {0, 8, MTL::PixelFormat::PVRTC_RGB_4BPP, 255},  // unknown: the 4-bit RGB default
    };
    for (const auto& c : cases) {
        const TextureHandle handle =
            backend->createTexture(compressedImage(c.internalFormat, c.width, 8, translucentRed), TextureFlag::NEAREST);
        ASSERT_NE(handle, 0u) << std::hex << c.internalFormat;
        const MTL::TexturePtr texture = backend->getTexture(handle);
        EXPECT_EQ(texture->pixelFormat(), c.format) << std::hex << c.internalFormat;
        std::uint8_t texel[4] = {};
        // All blocks are equal, so blending between neighbours changes nothing and any texel would
        // do.
        texture->getBytes(texel, 4, MTL::Region::Make2D(3, 3, 1, 1), 0);
        EXPECT_EQ(texel[0], 255) << std::hex << c.internalFormat;
        EXPECT_EQ(texel[3], c.alpha) << std::hex << c.internalFormat;
    }
}

TEST_F(RenderBackendMetalTest, SampleKtxTextureDrawsLikeItsPicture) {
    std::ifstream file(std::string(GRELT_SOURCE_DIR) + "/data/textures/hull_pvrtc.ktx", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    MemoryDataSource source(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    const std::unique_ptr<PixelData> ktx = decodeKtx(source);
    ASSERT_NE(ktx, nullptr);
    // A 32 x 32 picture halves down to 1 x 1 in 6 levels, so the file carries its whole chain.
    ASSERT_EQ(ktx->levels.size(), 6u);
    const TextureHandle texture = backend->createTexture(*ktx, TextureFlag::TRILINEAR | TextureFlag::WRAP);
    ASSERT_NE(texture, 0u);
    // The levels come from the file. The trilinear flag must not add or rebuild any.
    EXPECT_EQ(backend->getTexture(texture)->mipmapLevelCount(), 6u);

    const GpuProgramHandle program = coloredProgram();
    backend->bindTexture(program, texture, backend->getUniform(program, "diffuseMap"), 0);
    const float white[4] = {1, 1, 1, 1};
    backend->setUniformValue(program, backend->getUniform(program, "material_diffuse"), white);
    const auto quad = test::quad(-1, -1, 1, 1, 0.5f, {1, 1, 1, 1});
    const VertexBufferHandle buffer = backend->createStaticVertexBuffer(quad.format(), 6, quad.data());
    frame([&] { drawQuad(program, buffer, 0); });
    // The 32 x 32 picture lands texel for texel on the 32 x 32 view: grey
    // panels (170 and 190) between darker seams (90) every 8 pixels.
    int panel = 0;
    int seam = 0;
    for (int y = 0; y < kSize; ++y) {
        panel += surface.pixel(4, y)[0];
        seam += surface.pixel(8, y)[0];
    }
    // The limits of 150 and 130 lie between the panel and seam greys, with room on both sides for
    // what compression changes.
    EXPECT_GT(panel / kSize, 150);
    EXPECT_LT(seam / kSize, 130);
    // A single pixel can be further off than an average, so it gets a tolerance of 16 instead of
    // 1.
    EXPECT_TRUE(near(surface.pixel(20, 20), RGBA{170, 170, 185, 255}, 16));
}

}  // namespace
}  // namespace grelt
