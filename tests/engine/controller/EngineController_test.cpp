#include "engine/controller/EngineController.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "MetalKit/MetalKit.h"
#include "engine/core/ITimeListener.h"
#include "engine/core/InputManager.h"
#include "engine/gui/GuiManager.h"
#include "engine/platform/Platform.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"

namespace grelt {
namespace {

// A listener that runs one action on its first update.
class OnceListener : public ITimeListener {
public:
    explicit OnceListener(std::function<void()> action) : action_(std::move(action)) {}
    void onUpdate() override {
        if (action_) {
            auto action = std::move(action_);
            action_ = nullptr;
            action();
        }
    }

private:
    std::function<void()> action_;
};

// The real managers on a headless view, with a clock the test moves.
class EngineControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setBundleRoot(GRELT_SOURCE_DIR);
        view = std::make_unique<MTK::View>(MTK::Rect{0, 0, 32, 24}, MTL::CreateSystemDefaultDevice());
        view->setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
        view->setDrawableSize({32, 24});
        svc().setTimerClock([this] { return now.load(); });
        params.windowWidth = 32;
        params.windowHeight = 24;
        params.nativeView = view.get();
    }

    void TearDown() override {
        stopEngine();
        svc().setTimerClock({});
    }

    // A step the way the shell delivers it: inside the view's draw.
    void frame() {
        struct Drawer : MTK::ViewDelegate {
            void drawInMTKView(MTK::View&) override { svc().step(); }
            void drawableSizeWillChange(MTK::View&, MTK::Size) override {}
        } drawer;
        view->setDelegate(&drawer);
        view->draw();
        view->setDelegate(nullptr);
    }

    std::atomic<std::int64_t> now{1'000'000};
    std::unique_ptr<MTK::View> view;
    EngineInitParams params;
};

TEST_F(EngineControllerTest, StartMakesEveryManagerAndStopClearsThem) {
    ASSERT_TRUE(startEngine(params));
    EngineController& engine = svc();
    EXPECT_TRUE(engine.isInitialized());
    EXPECT_FALSE(engine.isSuspended());
    EXPECT_EQ(engine.world(), nullptr);
    EXPECT_NE(engine.scriptManager().getVM(), nullptr);
    EXPECT_EQ(ResourceManager::installed(), &engine.resourceManager());
    EXPECT_NE(engine.renderManager().getBackend(), nullptr);
    ASSERT_NE(engine.guiManager().getRoot(), nullptr);
    EXPECT_EQ(engine.guiManager().getWidth(), 32);
    EXPECT_EQ(engine.guiManager().getHeight(), 24);
    stopEngine();
    EXPECT_FALSE(engine.isInitialized());
    EXPECT_EQ(ResourceManager::installed(), nullptr);
    // A step after stop does nothing rather than reaching deleted managers.
    engine.step();
}

TEST_F(EngineControllerTest, FailingStartReportsFalseAndLeavesNothingStarted) {
    svc().setBackendFactory({[](const EngineInitParams&) -> std::unique_ptr<IRenderBackend> {
                                 throw std::runtime_error("no back end");
                             },
                             {}, false});
    EXPECT_FALSE(startEngine(params));
    EXPECT_FALSE(svc().isInitialized());
    EXPECT_EQ(ResourceManager::installed(), nullptr);
    svc().setBackendFactory(metalBackendFactory());
    EXPECT_TRUE(startEngine(params));
}

TEST_F(EngineControllerTest, StepWhileSuspendedTouchesNothingAndResumeMeasuresTheWholeGap) {
    ASSERT_TRUE(startEngine(params));
    EngineController& engine = svc();
    int tasks = 0;
    engine.timeManager().enqueueForNextUpdate([&] { ++tasks; });
    now += 16'000;
    engine.step();  // moves the task into the current queue
    EXPECT_NEAR(engine.timer().getFrameDelta(Timer::Channel::Real), 0.016f, 1e-6f);

    engine.inputManager().onTouch(7, 3, 4, InputManager::kTouchBegan);
    EXPECT_TRUE(engine.inputManager().mouseButtonWasPressed(0));

    engine.suspend();
    engine.suspend();
    EXPECT_TRUE(engine.resourceManager().isSuspended() || !engine.resourceManager().isLoading());
    now += 5'000'000;
    engine.step();
    EXPECT_EQ(tasks, 0);
    EXPECT_NEAR(engine.timer().getFrameDelta(Timer::Channel::Real), 0.016f, 1e-6f);
    EXPECT_TRUE(engine.inputManager().mouseButtonWasPressed(0)) << "the input frame did not end";

    engine.resume();
    EXPECT_FALSE(engine.isSuspended());
    engine.step();
    EXPECT_EQ(tasks, 1);
    EXPECT_FALSE(engine.inputManager().mouseButtonWasPressed(0)) << "the frame ends the input frame";
    EXPECT_TRUE(engine.inputManager().isMouseButtonPressed(0));
    EXPECT_NEAR(engine.timer().getFrameDelta(Timer::Channel::Real), 5.0f, 1e-4f);
    EXPECT_NEAR(engine.timer().getFrameDelta(Timer::Channel::Game), 0.1f, 1e-6f);
}

TEST_F(EngineControllerTest, ScreenSizeComesFromTheInitParametersNotTheDrawable) {
    ASSERT_TRUE(startEngine(params));
    view->setDrawableSize({100, 50});
    EXPECT_EQ(svc().getScreenSize(), glm::vec2(32.0f, 24.0f));
}

TEST_F(EngineControllerTest, OnlyAWorldIsDrawnAndTheWorldUsesGameFrameTime) {
    ASSERT_TRUE(startEngine(params));
    frame();
    EXPECT_EQ(view->lastPresentedTexture(), nullptr) << "nothing is drawn without a world";

    svc().createWorld();
    World* first = svc().world();
    ASSERT_NE(first, nullptr);
    float seen = -1.0f;
    first->timeManager().addTimer([&] { seen = 1.0f; }, 0.05f);
    now += 2'000'000;  // the game clamps this frame to 0.1 s, enough for the timer
    frame();
    EXPECT_EQ(seen, 1.0f);
    stopEngine();
    EXPECT_NE(view->lastPresentedTexture(), nullptr);
}

TEST_F(EngineControllerTest, AWorldDestroyedDuringItsUpdateIsNeitherDrawnNorDeletedMidUpdate) {
    ASSERT_TRUE(startEngine(params));
    svc().createWorld();
    OnceListener destroyer([] { svc().destroyWorld(); });
    svc().world()->timeManager().registerTimeListener(&destroyer);
    frame();
    EXPECT_EQ(svc().world(), nullptr);
    stopEngine();
    EXPECT_EQ(view->lastPresentedTexture(), nullptr);
}

TEST_F(EngineControllerTest, AWorldReplacedDuringItsUpdateGivesWayToTheNewOne) {
    ASSERT_TRUE(startEngine(params));
    svc().createWorld();
    World* old = svc().world();
    OnceListener replacer([] { svc().createWorld(); });
    old->timeManager().registerTimeListener(&replacer);
    frame();
    ASSERT_NE(svc().world(), nullptr);
    EXPECT_NE(svc().world(), old);
    stopEngine();
    EXPECT_NE(view->lastPresentedTexture(), nullptr);
}

TEST_F(EngineControllerTest, LoadsTheSampleWorldWithItsMeshes) {
    ASSERT_TRUE(startEngine(params));
    EXPECT_FALSE(svc().loadWorld("data/worlds/sample.world")) << "no world yet";
    svc().createWorld();
    EXPECT_FALSE(svc().loadWorld("data/worlds/sample.world")) << "not loaded yet";
    ResourceManager& resources = svc().resourceManager();
    ASSERT_TRUE(resources.loadPackageAsync({"data/worlds/sample.world"}));
    ASSERT_TRUE(resources.flushLoading());
    EXPECT_TRUE(resources.isLoaded(Id("data/meshes/crate.mesh")));
    EXPECT_TRUE(resources.isLoaded(Id("data/meshes/ship.mesh")));
    ASSERT_TRUE(svc().loadWorld("data/worlds/sample.world"));
    EXPECT_EQ(svc().world()->getEntitiesCount(), 2);
    frame();
    svc().destroyWorld();
    EXPECT_TRUE(resources.unloadPackage({"data/worlds/sample.world"}));
}

} // namespace
} // namespace grelt
