/*
 * Drives RenderManager through whole frames and single draw calls and compares the result with
 * what the recording doubles logged. The fixture builds a world whose OpsProcessor feeds prepared
 * operations into the render queue, and a factory that hands the manager a recording back end and
 * shared state while keeping raw pointers to both. Apart from the defaults test, a test calls
 * start first, then sets up what it needs, draws, and reads the log or the recorded draws.
 */
#include "engine/render/RenderManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/GpuProgram.h"
#include "engine/scene/Camera.h"
#include "engine/world/World.h"
#include "engine/world/WorldBuiltins.h"
#include "tests/engine/render/RecordingBackend.h"

namespace grelt {
namespace {

// A game processor that puts prepared operations into the queue.
class OpsProcessor : public EntityComponentProcessor {
public:
    std::vector<RenderOperation> lit, notLit, transparent, twoD, debug;
    void update(float) override {}
    // Queues 2D operations before debug ones, although the frame draws debug first, so the drawing
    // order cannot simply be the order of these calls.
    void draw(RenderQueue& queue) override {
        for (const auto& op : lit) queue.addLit(op);
        for (const auto& op : notLit) queue.addNotLit(op);
        for (const auto& op : transparent) queue.addTransparent(op);
        for (const auto& op : twoD) queue.add2D(op);
        for (const auto& op : debug) queue.addDebug(op);
    }
    bool has(Entity) const override { return false; }
    void remove(Entity) override {}
};

class RenderManagerTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture, which therefore has to outlive the manager. Each new back
    // end replaces the raw pointer, so after a rebuild it refers to the newest one.
    RenderManager::BackendFactory factory(bool ambientPrePass = false) {
        return {[this](const EngineInitParams& params) {
                    auto backend = std::make_unique<test::RecordingBackend>();
                    // Sharing the fixture's log keeps the entries readable after the back end has
                    // been destroyed.
                    backend->log = log;
                    this->backend = backend.get();
                    seenParams = params;
                    ++backendsMade;
                    return backend;
                },
                [this] {
                    auto state = std::make_unique<test::RecordingSharedState>(log);
                    shared = state.get();
                    return state;
                },
                ambientPrePass};
    }

    void SetUp() override {
        // The camera sits at (0, 0, 10), which a frame test later expects as the camera position.
        // Factory and light writer are installed before the World is built from these builtins.
        builtins.setCameraFactory([] { return std::make_shared<Camera>(glm::vec3(0, 0, 10), 60.0f, 1.0f, 100.0f); });
        RenderQueue::installLightWriter(builtins);
        world = std::make_unique<World>(builtins);
        ops = &world->addProcessor(std::make_unique<OpsProcessor>());
        params.windowWidth = 64;
        params.windowHeight = 32;
    }

    void start(bool ambientPrePass = false) {
        manager = std::make_unique<RenderManager>(factory(ambientPrePass));
        manager->initialize(params);
        // Drops whatever initialisation logged, so a test sees just the calls it causes itself.
        log->clear();
    }

    // Needs start to have run, since the program comes from the manager's built-in resources.
    RenderPass pass(std::uint64_t state, RenderPassGroup group = RenderPassGroup::LIT) {
        RenderPass p;
        p.program = manager->getEmbedResources().coloredProgram;
        p.state = state;
        p.group = group;
        return p;
    }

    // The count doubles as a label: count 6 also gives vertex buffer 106, so an operation can be
    // recognised in the log and in the draws. These buffers were never created, which the recorder
    // does not check.
    static RenderOperation op(RenderPass* pass, std::uint32_t count, float z = 0.0f) {
        RenderOperation o;
        o.pass = pass;
        o.vertexBuffer = 100 + count;
        o.count = count;
        o.z = z;
        return o;
    }

    std::vector<std::uint32_t> drawnCounts() const {
        std::vector<std::uint32_t> out;
        for (const auto& d : backend->draws) out.push_back(d.count);
        return out;
    }

    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    test::RecordingBackend* backend = nullptr;
    test::RecordingSharedState* shared = nullptr;
    EngineInitParams seenParams;
    int backendsMade = 0;
    WorldBuiltins builtins;
    std::unique_ptr<World> world;
    OpsProcessor* ops = nullptr;
    EngineInitParams params;
    std::unique_ptr<RenderManager> manager;
};

TEST_F(RenderManagerTest, DefaultsBeforeInitialisation) {
    RenderManager plain;
    EXPECT_EQ(plain.getViewport(), (Viewport{0, 0, 640, 480}));
    EXPECT_EQ(plain.getBackend(), nullptr);
    plain.initialize(params);  // no factory: no back end, nothing drawn
    plain.drawWorld(*world);
    EXPECT_EQ(plain.getBackend(), nullptr);
    EXPECT_EQ(plain.getScreenSize(), glm::vec2(64, 32));
}

TEST_F(RenderManagerTest, InitialiseMakesBackEndClearDataAndBuiltInResources) {
    start();
    EXPECT_EQ(seenParams.windowWidth, 64);
    EXPECT_EQ(manager->getBackendID(), RenderBackendID::GL);
    // The recorder starts with -1 in both fields, so these values show that initialisation really
    // set them.
    EXPECT_EQ(backend->clearColor, glm::vec3(0.0f));
    EXPECT_EQ(backend->clearDepth, 1.0f);
    EXPECT_FALSE(manager->isAmbientPrePassEnabled());

    auto& embed = manager->getEmbedResources();
    ASSERT_NE(embed.whiteTexture, 0u);
    const PixelData& white = backend->textures.at(embed.whiteTexture);
    ASSERT_EQ(white.levels.size(), 1u);
    EXPECT_EQ(white.levels[0].width, 8u);
    EXPECT_EQ(white.levels[0].height, 8u);
    EXPECT_EQ(white.format, PixelFormat::RGBA);
    // 8 by 8 pixels at 4 bytes each make 256 bytes, all 255 for opaque white.
    EXPECT_EQ(white.levels[0].bytes, std::vector<std::uint8_t>(256, 255));
    EXPECT_EQ(backend->textureFlags.at(embed.whiteTexture), 0x09u);

    ASSERT_NE(embed.coloredProgram, nullptr);
    const auto& colored = backend->programs.at(embed.coloredProgram->getHandle());
    EXPECT_EQ(colored.vertex, "ColoredPass_VertexMain");
    EXPECT_EQ(colored.fragment, "ColoredPass_FragmentMain");
    EXPECT_NE(embed.coloredProgram->findCustomUniform(Id("material_diffuse")), 0u);
    EXPECT_NE(embed.coloredProgram->findCustomUniform(Id("diffuseMap")), 0u);
    EXPECT_EQ(embed.coloredProgram->sharedUniformCount(), 1u);

    // The ambient program is built although the pre-pass is off in this test.
    ASSERT_NE(embed.ambientProgram, nullptr);
    EXPECT_EQ(backend->programs.at(embed.ambientProgram->getHandle()).vertex, "AmbientPass_VertexMain");
    EXPECT_EQ(embed.ambientPass.program, embed.ambientProgram);
    EXPECT_EQ(embed.ambientPass.state, 0x64u);
    EXPECT_EQ(embed.ambientPass.group, RenderPassGroup::UNDEFINED);
    EXPECT_TRUE(embed.ambientPass.params().empty());
}

TEST_F(RenderManagerTest, EmptyWorldFrameClearsAndPresentsWithoutDrawing) {
    start();
    manager->drawWorld(*world);
    // Projection and view appear twice, the second time for the 2D list. The two light entries are
    // the two slots, filled even without lights. Ambient colour, fog, camera position and time
    // leave no log entry, so this list says nothing about when they are set.
    const std::vector<std::string> expected = {
        "shared.clear", "frameBegin", "scissor off", "setViewport", "shared.projection", "shared.view",
        "shared.light", "shared.light", "shared.projection", "shared.view", "frameEnd"};
    EXPECT_EQ(*log, expected);
    EXPECT_EQ(backend->viewport, (Viewport{0, 0, 64, 32}));
    EXPECT_TRUE(backend->draws.empty());
    // No lights in the world: both slots hold the black default light.
    EXPECT_EQ(shared->lights[0].intensity, 0.0f);
    EXPECT_EQ(shared->lights[1].intensity, 0.0f);
}

TEST_F(RenderManagerTest, FrameFeedsTheSharedStateFromTheWorld) {
    start();
    manager->setFrameHooks({.elapsedTime = [] { return 12.5f; }});
    world->getRenderingParams().setAmbientLight(0.1f, 0.2f, 0.3f);
    world->getRenderingParams().setFog(0.05f, {0.4f, 0.5f, 0.6f});
    Light sun{Id("sun")};
    sun.intensity = 0.5f;
    world->getRenderingParams().addLight(sun);
    manager->drawWorld(*world);
    EXPECT_EQ(shared->ambient, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(shared->fogDensity, 0.05f);
    EXPECT_EQ(shared->fogColor, glm::vec3(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(shared->lights[0].name, Id("sun"));
    EXPECT_EQ(shared->cameraPosition, glm::vec3(0, 0, 10));
    EXPECT_EQ(shared->elapsed, 12.5f);
    EXPECT_EQ(shared->view, glm::mat4(1.0f));  // last set for the 2D list

    // The 2D projection: origin top-left, y down.
    const glm::vec4 topLeft = shared->projection * glm::vec4(0, 0, 0, 1);
    // On the 64 by 32 window x maps to 2x/64 - 1 and y to 1 - 2y/32, so (0, 0) gives (-1, 1) and
    // (64, 32) gives (1, -1).
    const glm::vec4 bottomRight = shared->projection * glm::vec4(64, 32, 0, 1);
    EXPECT_FLOAT_EQ(topLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, -1.0f);
    // glm indexes by column first, so this is the factor applied to z: its sign is flipped and its
    // size kept.
    EXPECT_EQ(shared->projection[2][2], -1.0f);
}

TEST_F(RenderManagerTest, ListsAreDrawnInFrameOrderWithParticlesAndDebugInPlace) {
    start();
    RenderPass p = pass(0x64);
    // The z values run against the order in the list: 51 with z 0 has to come out before 50 with z
    // 1.
    ops->twoD = {op(&p, 50, 1.0f), op(&p, 51, 0.0f)};
    ops->debug = {op(&p, 40)};
    ops->transparent = {op(&p, 30)};
    ops->notLit = {op(&p, 20), op(&p, 21)};
    ops->lit = {op(&p, 10), op(&p, 11)};
    // Captured by reference below, so changing it between frames switches debug drawing without
    // new hooks.
    bool debugOn = false;
    manager->setFrameHooks({.drawParticles =
                                [&](RenderManager& m, World&) {
                                    RenderOperation particle = op(&p, 25);
                                    m.drawRenderOperation(particle);
                                },
                            .paintGui = [&](RenderManager& m, const Viewport& v) {
                                EXPECT_EQ(v.width, 64);
                                RenderOperation gui = op(&p, 60);
                                m.drawRenderOperation(gui);
                            },
                            .debugDraw = [&] { return debugOn; }});
    manager->drawWorld(*world);
    // Lit gives 10 and 11, not lit 20 and 21, particles 25, transparent 30, 2D 51 and 50, and the
    // GUI 60. The debug operation 40 is left out while the hook returns false.
    EXPECT_EQ(drawnCounts(), (std::vector<std::uint32_t>{10, 11, 20, 21, 25, 30, 51, 50, 60}));
    backend->draws.clear();
    debugOn = true;
    manager->drawWorld(*world);
    // 40 now sits between transparent and 2D. The other counts still appear once, so the queue
    // does not carry operations over from the first frame.
    EXPECT_EQ(drawnCounts(), (std::vector<std::uint32_t>{10, 11, 20, 21, 25, 30, 40, 51, 50, 60}));
}

TEST_F(RenderManagerTest, DrawRenderOperationBindsPassThenBuffersThenDraws) {
    start();
    RenderPass p = pass(0x3264);
    p.setParam(Id("material_diffuse"), glm::vec4(1, 0, 0, 1));
    RenderOperation o = op(&p, 6);
    o.indexBuffer = 77;
    o.startVertex = 4;
    o.type = PrimitiveType::LINE_STRIP;
    o.worldTransform = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    // Gives the recording shared state its back end, since no frame has run to do so. Without it
    // the world matrix checked below would stay identity. The log is then cleared to hide the
    // extra entry.
    shared->clear(*manager->getBackend());
    log->clear();
    manager->drawRenderOperation(o);
    const GpuProgramHandle program = p.program->getHandle();
    // The shared uniforms are updated once the program is bound, the pass's own parameters follow,
    // then state and buffers. The vertex buffer must come before the index buffer, as binding
    // vertices ends indexed drawing in the recorder.
    const std::vector<std::string> expected = {"bindGpuProgram " + std::to_string(program),
                                               "shared.update " + std::to_string(program),
                                               "setUniformValue " +
                                                   std::to_string(p.program->findCustomUniform(Id("material_diffuse"))),
                                               "setState " + std::to_string(0x3264),
                                               "bindVertexBuffer 106",
                                               "bindIndexBuffer 77",
                                               "draw 6"};
    EXPECT_EQ(*log, expected);
    ASSERT_EQ(backend->draws.size(), 1u);
    EXPECT_EQ(backend->draws[0].firstVertex, 4u);
    EXPECT_EQ(backend->draws[0].indexBuffer, 77u);
    EXPECT_EQ(backend->draws[0].type, PrimitiveType::LINE_STRIP);
    // Column 3 of a glm matrix holds the translation.
    EXPECT_EQ(backend->draws[0].world[3], glm::vec4(1, 2, 3, 1));
}

TEST_F(RenderManagerTest, CountZeroIsSkippedAndNullPassKeepsThePreviousBinding) {
    start();
    RenderPass p = pass(0x1164);
    manager->drawRenderOperation(op(&p, 0));
    // Not even the pass is bound for an empty operation.
    EXPECT_TRUE(log->empty());

    manager->drawRenderOperation(op(&p, 3));
    log->clear();
    manager->drawRenderOperation(op(nullptr, 5));
    // Program and state stay as the previous operation left them, so neither is logged again.
    // Vertex buffer 105 is 100 plus the count.
    EXPECT_EQ(*log, (std::vector<std::string>{"bindVertexBuffer 105", "draw 5"}));
    EXPECT_EQ(backend->draws.back().program, p.program->getHandle());
    EXPECT_EQ(backend->draws.back().state, 0x1164u);
}

TEST_F(RenderManagerTest, PassWithoutProgramDrawsNothing) {
    start();
    RenderPass p;
    manager->drawRenderOperation(op(&p, 3));
    EXPECT_TRUE(backend->draws.empty());
}

TEST_F(RenderManagerTest, AmbientPrePassOverridesLitStatesKeepingCulling) {
    start(/*ambientPrePass=*/true);
    EXPECT_TRUE(manager->isAmbientPrePassEnabled());
    RenderPass litPass = pass(0x3254);  // front culling, alpha blending
    RenderPass plain = pass(0x64, RenderPassGroup::NOT_LIT);
    ops->lit = {op(&litPass, 1)};
    ops->notLit = {op(&plain, 2)};
    manager->drawWorld(*world);
    // The lit operation is drawn twice, once by each pass, and the not-lit one once.
    ASSERT_EQ(backend->draws.size(), 3u);
    const auto& embed = manager->getEmbedResources();
    // Ambient pass: 0x44 with the ambient pass's own back culling.
    EXPECT_EQ(backend->draws[0].program, embed.ambientProgram->getHandle());
    EXPECT_EQ(backend->draws[0].state, 0x64u);
    // Lit pass: additive, depth test, no depth write, the pass's culling.
    EXPECT_EQ(backend->draws[1].program, litPass.program->getHandle());
    // 0x1114 is 0x1100 for additive blending, 0x10 for the front culling kept from 0x3254, and
    // 0x04 for the depth test. The pass's alpha blending bits 0x3200 and its depth write bit 0x40
    // are gone.
    EXPECT_EQ(backend->draws[1].state, 0x1114u);
    // Not-lit list: override off again.
    EXPECT_EQ(backend->draws[2].state, 0x64u);
}

TEST_F(RenderManagerTest, WithoutThePrePassLitOperationsUseTheirOwnState) {
    start();
    RenderPass litPass = pass(0x3254);
    ops->lit = {op(&litPass, 1)};
    manager->drawWorld(*world);
    ASSERT_EQ(backend->draws.size(), 1u);
    EXPECT_EQ(backend->draws[0].state, 0x3254u);
}

TEST_F(RenderManagerTest, DeviceLostSequenceRebuildsBackEndAndResources) {
    start();
    // Valid until destroyBackend, so the checks through this pointer must stay above that call.
    // The fixture's own pointer is then refreshed when createBackend runs the factory.
    test::RecordingBackend* old = backend;
    IGPUProgramSharedState* sharedBefore = manager->getSharedState();
    RenderQueue* queueBefore = &manager->getRenderQueue();
    const auto oldTexture = manager->getEmbedResources().whiteTexture;
    const auto oldColored = manager->getEmbedResources().coloredProgram->getHandle();

    manager->getBackend()->onDeviceLost();
    // Has to come before destroyBackend, because the texture and programs are released through the
    // back end that made them.
    manager->unloadEmbedResources();
    EXPECT_EQ(old->textures.count(oldTexture), 0u);
    EXPECT_EQ(old->programs.count(oldColored), 0u);
    EXPECT_TRUE(old->programs.empty());
    EXPECT_EQ(manager->getEmbedResources().coloredProgram, nullptr);
    manager->destroyBackend();
    EXPECT_EQ(manager->getBackend(), nullptr);
    manager->createBackend();
    manager->loadEmbedResources();
    EXPECT_EQ(backendsMade, 2);
    EXPECT_NE(manager->getEmbedResources().coloredProgram, nullptr);
    EXPECT_EQ(backend->textures.size(), 1u);
    // Shared state and queue outlive the rebuild, so pointers taken earlier remain usable.
    EXPECT_EQ(manager->getSharedState(), sharedBefore);
    EXPECT_EQ(&manager->getRenderQueue(), queueBefore);
    manager->drawWorld(*world);
    EXPECT_EQ(backend->frames, 1);
}

TEST_F(RenderManagerTest, ShutdownDestroysResourcesBeforeTheBackEnd) {
    start();
    const auto texture = manager->getEmbedResources().whiteTexture;
    manager->shutdown();
    EXPECT_EQ(manager->getBackend(), nullptr);
    // start emptied the log, so the front entry is the first thing shutdown logged. The fixture's
    // back end pointer is stale by now, and the remaining checks use the log, which the fixture
    // still holds.
    EXPECT_EQ(log->front(), "destroyTexture " + std::to_string(texture));
    EXPECT_EQ(std::count_if(log->begin(), log->end(),
                            [](const std::string& e) { return e.rfind("destroyGpuProgram", 0) == 0; }),
              2);
    manager->drawWorld(*world);  // nothing happens without a back end
    EXPECT_EQ(std::count(log->begin(), log->end(), std::string("frameBegin")), 0);
}

}  // namespace
}  // namespace grelt
