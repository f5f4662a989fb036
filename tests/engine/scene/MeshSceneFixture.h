/*
 * Builds a complete world for mesh and sprite tests and takes it down again in a fixed order.
 * MeshSceneParts copies the sample files from the source tree into a memory file system, registers
 * holders, loaders and components, and creates the world last. The two fixtures add a render
 * manager around it: one lets a test read the render queue after collect(), the other reads pixels
 * after frame(). Both pass a pointer to their own frameTime, which a test may change between
 * updates.
 */
#pragma once

// Worlds with the mesh and sprite components over the sample data tree:
// RecordingMeshScene draws into a recording back end (queue contents, no
// pixels), MetalMeshScene draws 32 x 32 frames on the kit's rasteriser and
// compares them with golden PNGs beside the tests. GRELT_UPDATE_GOLDENS=1
// rewrites the goldens instead of comparing.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/RenderManager.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/render/metal/ShaderFunctions.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/RenderResourceHolders.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/MeshComponentLoaders.h"
#include "engine/scene/SceneComponents.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/world/DescriptionLoaders.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"
#include "tests/engine/render/metal/MetalRenderTestSupport.h"
#include "tests/engine/resources/RenderResourceFixture.h"
#include "tests/support/GoldenImage.h"

namespace grelt::test {

// Opened in binary mode so that PNG bytes arrive unchanged. A file that cannot be opened yields an
// empty string and raises no error here.
inline std::string readRepoFile(const std::string& path) {
    std::ifstream in(std::string(GRELT_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The paths serve twice: relative to the source root when read, and unchanged as names in the
// memory file system. A test that needs another asset must list it here along with the files that
// asset refers to.
inline const std::vector<std::string>& sampleFiles() {
    static const std::vector<std::string> files = {
        "data/meshes/crate.mesh",       "data/meshes/crate.grmesh",   "data/meshes/crate.mtl",
        "data/meshes/ship.mesh",        "data/meshes/ship.grmesh",    "data/meshes/ship.mtl",
        "data/shaders/lit_mesh.shader", "data/textures/crate.texture", "data/textures/crate.png",
        "data/textures/hull.texture",   "data/textures/hull.png",     "data/textures/sprite.texture",
        "data/textures/sprite.png",     "data/objects/lootbox/box.anim", "data/objects/lootbox/box.xml",
        "data/objects/lootbox/box.mtl", "data/entities/cargo_crate.entity"};
    return files;
}

// Shared set-up once the render manager is initialised.
struct MeshSceneParts {
    // The render manager must already be initialised, and frameTime must stay valid until stop()
    // has destroyed the world, because the clock keeps the pointer.
    void start(RenderManager& render, float* frameTime) {
        auto memory = std::make_unique<MemoryFileSystem>();
        // Taken before ownership moves to the resource manager below; from then on this pointer
        // merely observes.
        files = memory.get();
        for (const std::string& path : sampleFiles()) {
            files->write(path, readRepoFile(path));
        }
        EXPECT_TRUE(resources.setFileSystem(std::move(memory)));
        resources.setLoaderThreadCount(1);
        registerRenderResourceHolders(resources, render);
        registerSceneComponents(builtins);
        registerDescriptionLoaders(builtins, &resources);
        registerMeshComponents(builtins, resources, render);
        builtins.setCameraFactory([] { return std::make_shared<Camera>(glm::vec3(0.0f), 60.0f, 1.0f, 100.0f); });
        builtins.setFrameTime([frameTime] { return *frameTime; });
        RenderQueue::installLightWriter(builtins);
        // Made after the registrations above, so that the world is built from the full set of
        // processors, loaders and factories.
        world = std::make_unique<World>(builtins);
    }
    void stop() {
        // The world is null if SetUp stopped early: GoogleTest still runs TearDown after a fatal
        // failure there. The world goes before the resources its components use.
        if (world) {
            world->destroyWorld();
        }
        world.reset();
        resources.shutdown();
    }
    bool load(const std::vector<std::string>& paths) {
        // Queues the package and then drains the loading work, so the resources are ready on
        // return. If the package is refused, the flush is skipped and the result is false.
        return resources.loadPackageAsync(paths) && resources.flushLoading();
    }
    SceneGraphComponentProcessor& sceneGraph() { return world->sceneGraph<SceneGraphComponentProcessor>(); }

    ResourceManager resources;
    MemoryFileSystem* files = nullptr;
    WorldBuiltins builtins;
    std::unique_ptr<World> world;
};

class RecordingMeshScene : public ::testing::Test, public MeshSceneParts {
protected:
    void SetUp() override {
        render.setBackendFactory({[this](const EngineInitParams&) {
                                      auto made = std::make_unique<LiveBackend>();
                                      // Remembers the back end before the unique_ptr is handed
                                      // over; the fixture does not own it.
                                      backend = made.get();
                                      return made;
                                  },
                                  [] { return std::make_unique<RecordingSharedState>(); }, false});
        EngineInitParams params;
        params.windowWidth = 320;
        params.windowHeight = 240;
        render.initialize(params);
        start(render, &frameTime);
    }
    void TearDown() override {
        stop();
        render.shutdown();
    }
    // One world update, then the queue the world's processors fill.
    RenderQueue& collect() {
        world->update();
        // The same queue is reused, so a reference from an earlier collect() shows the new
        // contents and old operations must be dropped first.
        queue.clear();
        world->collectRenderOperations(queue);
        return queue;
    }

    RenderManager render;
    LiveBackend* backend = nullptr;
    RenderQueue queue;
    float frameTime = 0.0f;
};

class MetalMeshScene : public ::testing::Test, public MeshSceneParts {
protected:
    void SetUp() override {
        registerMetalShaderFunctions();
        // Set before start() builds the world, since the default camera takes its aspect from the
        // screen size when it is created. Equal sides give an aspect of 1.
        Camera::setScreenSizeSource([] { return glm::vec2(kSize, kSize); });
        render.initialize(surface.params);
        ASSERT_NE(render.getBackend(), nullptr);
        start(render, &frameTime);
    }
    void TearDown() override {
        // The back end goes first: RenderBackendMetal::destroyVertexBuffer
        // casts every buffer to the dynamic kind, which UBSan rejects for
        // the sprites' static quad (reported to the renderer's owner).
        render.shutdown();
        stop();
        Camera::setScreenSizeSource({});
    }
    // Runs one world update and one draw. The view calls the delegate, which draws the world, and
    // waitIdle holds the caller until the GPU work is done, so the pixels can be read afterwards.
    void frame() {
        world->update();
        surface.delegate.onDraw = [this] { render.drawWorld(*world); };
        surface.view.draw();
        static_cast<RenderBackendMetal*>(render.getBackend())->waitIdle();
    }

    // Compares the last frame with goldens/<name>.png (1/255 per channel).
    void expectGolden(const std::string& name) {
        // Collects the pixels row by row as four bytes each in the order p[0] to p[3], which makes
        // kSize * kSize * 4 bytes.
        std::vector<std::uint8_t> frame;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const RGBA p = surface.pixel(x, y);
                frame.insert(frame.end(), {static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                                           static_cast<std::uint8_t>(p[2]), static_cast<std::uint8_t>(p[3])});
            }
        }
        expectMatchesGoldenPng(frame, kSize, kSize, "tests/engine/scene/goldens/" + name + ".png");
    }

    MetalView surface;
    RenderManager render{metalBackendFactory()};
    float frameTime = 0.0f;
};

} // namespace grelt::test
