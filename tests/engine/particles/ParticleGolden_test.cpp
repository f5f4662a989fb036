// The sample effect drawn on the Metal kit's rasteriser and compared with a
// stored image. Set GRELT_UPDATE_GOLDENS=1 to rewrite the image instead.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/particles/ParticleComponents.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/resources/ImageDecoders.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/RenderResourceHolders.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "tests/engine/particles/ParticleTestSupport.h"
#include "tests/engine/render/metal/MetalRenderTestSupport.h"

namespace grelt {
namespace {

using test::kSize;

// Relative to the repository root: readRepoFile takes it as it is, while captureFrame gets it
// joined to GRELT_SOURCE_DIR.
constexpr const char* kGolden = "tests/engine/particles/golden/sparks.png";

// Sets up the whole path from effect file to pixels: resources loaded from memory, a world with
// the particle components and a Metal view to draw into. Camera, frame time and seed are fixed so
// that each run simulates the same particles.
class ParticleGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Camera::setScreenSizeSource([] { return glm::vec2(kSize, kSize); });
        render.initialize(surface.params);
        ASSERT_NE(render.getBackend(), nullptr);
        auto fileSystem = std::make_unique<MemoryFileSystem>();
        files = fileSystem.get();
        resources.setFileSystem(std::move(fileSystem));
        resources.setLogSink([](const std::string&) {});
        // Both sets of holders must be registered before the package loads, as they turn its files
        // into GPU textures and particle systems.
        registerRenderResourceHolders(resources, render);
        registerParticleResourceHolders(resources, render);
        for (const char* path : {"data/vfx/sparks.vfx", "data/textures/spark.texture", "data/textures/spark.png"}) {
            files->write(path, test::readRepoFile(path));
        }
        ASSERT_TRUE(resources.loadPackageAsync({"data/vfx/sparks.vfx"}));
        // Finishes the asynchronous load, so the effect is ready when a test adds it by id.
        ASSERT_TRUE(resources.flushLoading());

        registerSceneComponents(builtins);
        builtins.setCameraFactory([] { return std::make_shared<Camera>(glm::vec3(0, 0.5f, 3.0f), 60.0f, 1.0f, 50.0f); });
        builtins.setFrameTime([] { return 0.125f; });
        RenderQueue::installLightWriter(builtins);
        registerParticleComponents(builtins, resources, render);
        RenderManager::FrameHooks hooks;
        hooks.drawParticles = drawWorldParticles;
        render.setFrameHooks(hooks);
        // Built last, once the components, camera and frame time it takes from the builtins are in
        // place.
        world = std::make_unique<World>(builtins);
    }
    void TearDown() override {
        // The world's systems draw through the renderer, so they go before the package is unloaded
        // and the renderer shut down.
        world.reset();
        resources.unloadPackage({"data/vfx/sparks.vfx"});
        render.shutdown();
        // The screen size source is global to Camera and would otherwise outlast the fixture.
        Camera::setScreenSizeSource({});
    }

    test::MetalView surface;
    RenderManager render{metalBackendFactory()};
    ResourceManager resources;
    MemoryFileSystem* files = nullptr;
    WorldBuiltins builtins;
    std::unique_ptr<World> world;
};

TEST_F(ParticleGoldenTest, SparksMatchTheStoredImage) {
    const Entity entity = world->spawn();
    world->vfx<ParticleSystemComponentProcessor>().addWithResource(entity, Id("data/vfx/sparks.vfx"));
    auto system = world->vfx<ParticleSystemComponentProcessor>().getSystem(entity);
    ASSERT_TRUE(system);
    // Seeded before the first update, because births already draw random numbers.
    system->setSeed(11);
    // The processor clamps a step to 0.1 s, so seven frames of 0.125 s advance the effect by 0.7 s
    // rather than 0.875 s.
    for (int i = 0; i < 7; ++i) world->update();
    ASSERT_GT(system->getNbParticles(), 0u);

    surface.delegate.onDraw = [this] { render.drawWorld(*world); };
    surface.view.draw();
    // The GPU must be done before pixels are read back or captured.
    static_cast<RenderBackendMetal*>(render.getBackend())->waitIdle();

    const std::string golden = std::string(GRELT_SOURCE_DIR) + "/" + kGolden;
    if (const char* update = std::getenv("GRELT_UPDATE_GOLDENS"); update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(surface.view.captureFrame(golden));
        // Skipping keeps a rewriting run from being reported as a successful comparison.
        GTEST_SKIP() << "golden image rewritten: " << golden;
    }
    MemoryFileSystem goldenFiles;
    goldenFiles.write("golden.png", test::readRepoFile(kGolden));
    std::unique_ptr<PixelData> expected = decodeImage(goldenFiles, "golden.png", true);
    ASSERT_TRUE(expected) << "missing golden image " << golden;
    ASSERT_EQ(expected->levels.at(0).width, static_cast<std::uint32_t>(kSize));
    ASSERT_EQ(expected->levels.at(0).height, static_cast<std::uint32_t>(kSize));
    const std::vector<std::uint8_t>& bytes = expected->levels[0].bytes;
    int lit = 0;
    int mismatches = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::uint8_t* e = &bytes[4 * (y * kSize + x)];
            const test::RGBA want = {e[0], e[1], e[2], e[3]};
            const test::RGBA got = surface.pixel(x, y);
            // Two black images would match as well, so pixels with any colour are counted
            // separately.
            lit += (got[0] + got[1] + got[2]) > 0 ? 1 : 0;
            // One level of difference per channel is allowed. Every mismatch is counted, but only
            // the first five are printed.
            if (!test::near(got, want, 1) && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << test::near(got, want, 1).message();
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(lit, 10);  // the effect is actually on screen
}

}  // namespace
}  // namespace grelt
