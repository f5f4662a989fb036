/*
 * Starts, steps and stops the engine's shared controller, reached through svc(), on a headless 32
 * by 24 view and checks how its managers work together: start-up and shutdown, frame timing,
 * input, loading, worlds, physics, scripts and drawing. A test sets its parameters, starts the
 * engine, moves the fixture's clock and calls frame(), then reads the result from a manager, a
 * script slot or the last presented picture. The controller and the bundle root outlive a single
 * test, so whatever a test changes there has to be put back. OnceListener injects an action into
 * the middle of an update, the moment at which replacing a world or running out of memory is
 * hardest to handle.
 */
#include "engine/controller/EngineController.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <gtest/gtest.h>

#include "MetalKit/MetalKit.h"
#include "engine/core/ITimeListener.h"
#include "engine/core/InputManager.h"
#include "engine/gui/GuiManager.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/physics/PhysicsMeshAdapter.h"
#include "engine/platform/Platform.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/resources/ConsoleVariables.h"
#include "engine/resources/IResourceHolder.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/FPSCamera.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "engine/world/World.h"
#include "tb/TBAnimation.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tests/support/AllocationWatch.h"

namespace grelt {
namespace {

// A listener that runs one action on its first update.
class OnceListener : public ITimeListener {
public:
    explicit OnceListener(std::function<void()> action) : action_(std::move(action)) {}
    void onUpdate() override {
        if (action_) {
            // The action leaves the member before it runs, so a listener that throws is already
            // spent: the next frame finds action_ empty and goes through normally.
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
    // The engine is not started here: each test does that itself, after it has changed params, the
    // clock or the back end factory to its needs.
    void SetUp() override {
        platform::setBundleRoot(GRELT_SOURCE_DIR);
        view = std::make_unique<MTK::View>(MTK::Rect{0, 0, 32, 24}, MTL::CreateSystemDefaultDevice());
        view->setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
        view->setDrawableSize({32, 24});
        // The clock reads a member of this fixture, so it must not stay installed once the fixture
        // is gone; TearDown replaces it with an empty one.
        svc().setTimerClock([this] { return now.load(); });
        params.windowWidth = 32;
        params.windowHeight = 24;
        // A plain pointer: the fixture keeps owning the view, which has to live until the engine
        // has stopped.
        params.nativeView = view.get();
    }

    void TearDown() override {
        // Also runs after tests that stopped the engine themselves, so a second stop has to be
        // harmless. The clock is taken away only afterwards, while nothing can still ask for it.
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
        // The fixture steps the engine through a delegate that lives on this function's stack,
        // which is why it is unset before returning; a later draw would otherwise call into a dead
        // object.
        view->setDelegate(nullptr);
    }

    // Microseconds, starting at one second: adding 16'000 makes the next frame 0.016 s long.
    std::atomic<std::int64_t> now{1'000'000};
    std::unique_ptr<MTK::View> view;
    EngineInitParams params;
};

// A root-table slot of the engine's script machine as text ("" when it is
// missing or not a string).
std::string scriptSlot(const char* name) {
    HSQUIRRELVM vm = svc().scriptManager().getVM();
    // The lookup leaves the root table and the value on the machine's stack, so the old top is
    // kept and restored on success and failure alike.
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, name, -1);
    std::string value;
    const SQChar* text = nullptr;
    // sq_get takes the key off the stack and looks it up in the table at -2, the root table; the
    // value then lies at -1.
    if (SQ_SUCCEEDED(sq_get(vm, -2)) && SQ_SUCCEEDED(sq_getstring(vm, -1, &text))) {
        // Copied while the value is still on the stack, as the characters belong to the script
        // machine and not to the caller.
        value = text;
    }
    sq_settop(vm, top);
    return value;
}

TEST_F(EngineControllerTest, StartMakesEveryManagerAndStopClearsThem) {
    ASSERT_TRUE(startEngine(params));
    // The controller object itself outlives stopEngine(), so this reference may still be asked and
    // stepped after the stop.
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

// Stopping never lets memory running out escape, wherever it runs out, for
// good or once: what a step could not give back for want of memory goes with
// the process, and every step after it still runs, so the engine stops
// whole and starts again. Stopped with the sample world up, its meshes
// loaded, a frame drawn and another cut short, its picture not shown.
TEST_F(EngineControllerTest, StoppingRunsThroughWhereverMemoryRunsOut) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    const auto startWithTheSampleWorld = [this] {
        ASSERT_TRUE(startEngine(params));
        svc().createWorld();
        ASSERT_TRUE(svc().resourceManager().loadPackageAsync({"data/worlds/sample.world"}));
        ASSERT_TRUE(svc().resourceManager().flushLoading());
        ASSERT_TRUE(svc().loadWorld("data/worlds/sample.world"));
        frame();
        // Drawn up to the interface, whose painting then runs out.
        struct CutShort : tb::TBWidget {
            void OnPaint(tb::TBSkinPaintProps&) override { throw std::bad_alloc(); }
        };
        // The first frame was drawn whole; this widget makes the second one throw in the middle of
        // painting, after the frame's encoder was opened. The stop then meets a frame that was
        // begun and never finished.
        auto* cutShort = new CutShort();
        cutShort->SetRect(tb::TBRect(0, 0, 8, 8));
        svc().guiManager().getRoot()->AddChild(cutShort);
        frame();
        delete cutShort;
        // Taking the report clears it, so the stop under test begins without an old failure
        // pending.
        ASSERT_TRUE(svc().takeOutOfMemory());
        ASSERT_TRUE(static_cast<RenderBackendMetal*>(svc().renderManager().getBackend())->hasFrameEncoder());
    };
    // The first round refuses nothing: it counts the allocations one stop makes, which sets how
    // many places there are to fail at.
    startWithTheSampleWorld();
    ::test::AllocationWatch::count = 0;
    ::test::AllocationWatch::counting = true;
    stopEngine();
    ::test::AllocationWatch::counting = false;
    const int allocations = ::test::AllocationWatch::count;
    // Each place is tried twice. With 10 allocations, round 3 grants 3 and refuses all that
    // follow, while round 13 grants 3 as well (13 % 10) but refuses a single one. With no
    // allocations the loop does not run, so the remainder never divides by zero.
    for (int at = 0; at < 2 * allocations; ++at) {
        const int granted = at % allocations;
        const int refusals = at < allocations ? -1 : 1;
        SCOPED_TRACE("memory runs out after " + std::to_string(granted) + " of the stop's allocations, " +
                     (refusals < 0 ? "for good" : "once"));
        // Starting anew is part of the check too: it succeeds only if the previous round's stop
        // left nothing that blocks a start.
        startWithTheSampleWorld();
        EXPECT_FALSE(::test::escapesWhenMemoryRunsOut(granted, [] { stopEngine(); }, refusals));
        EXPECT_FALSE(svc().isInitialized());
        EXPECT_EQ(ResourceManager::installed(), nullptr);
    }
    // The loop ends on a stop, so one more start and a frame check what the last round left
    // behind.
    startWithTheSampleWorld();
    frame();
}

TEST_F(EngineControllerTest, FailingStartReportsFalseAndLeavesNothingStarted) {
    // The factory throws, yet the start has to answer false instead of letting the exception out,
    // and must undo the managers made before it.
    svc().setBackendFactory({[](const EngineInitParams&) -> std::unique_ptr<IRenderBackend> {
                                 throw std::runtime_error("no back end");
                             },
                             {}, false});
    EXPECT_FALSE(startEngine(params));
    EXPECT_FALSE(svc().isInitialized());
    EXPECT_EQ(ResourceManager::installed(), nullptr);
    // The factory stays with the shared controller after the failed start, so the Metal one goes
    // back in; otherwise this start and later tests in the same process would fail too.
    svc().setBackendFactory(metalBackendFactory());
    EXPECT_TRUE(startEngine(params));
}

TEST_F(EngineControllerTest, StepWhileSuspendedTouchesNothingAndResumeMeasuresTheWholeGap) {
    ASSERT_TRUE(startEngine(params));
    EngineController& engine = svc();
    int tasks = 0;
    // A task needs two steps: the first moves it into the current queue and the second runs it. It
    // is therefore still waiting when the engine is suspended, and shows whether a suspended step
    // does any work.
    engine.timeManager().enqueueForNextUpdate([&] { ++tasks; });
    now += 16'000;
    engine.step();  // moves the task into the current queue
    EXPECT_NEAR(engine.timer().getFrameDelta(Timer::Channel::Real), 0.016f, 1e-6f);

    // A touch counts as mouse button 0. No end of the touch follows, so the button stays held
    // while its "was pressed" mark lasts just until a frame ends.
    engine.inputManager().onTouch(7, 3, 4, InputManager::kTouchBegan);
    EXPECT_TRUE(engine.inputManager().mouseButtonWasPressed(0));

    engine.suspend();
    // Suspending twice is deliberate: suspensions do not add up, and the single resume below ends
    // both.
    engine.suspend();
    // Either answer will do, since a loader with nothing under way has nothing to hold back.
    EXPECT_TRUE(engine.resourceManager().isSuspended() || !engine.resourceManager().isLoading());
    now += 5'000'000;
    engine.step();
    EXPECT_EQ(tasks, 0);
    // Still the length of the frame before the suspension: the five seconds gone by are not
    // measured until a step runs after the resume.
    EXPECT_NEAR(engine.timer().getFrameDelta(Timer::Channel::Real), 0.016f, 1e-6f);
    EXPECT_TRUE(engine.inputManager().mouseButtonWasPressed(0)) << "the input frame did not end";

    engine.resume();
    EXPECT_FALSE(engine.isSuspended());
    engine.step();
    EXPECT_EQ(tasks, 1);
    EXPECT_FALSE(engine.inputManager().mouseButtonWasPressed(0)) << "the frame ends the input frame";
    EXPECT_TRUE(engine.inputManager().isMouseButtonPressed(0));
    // The clock went from 1'016'000 to 6'016'000 between the two measured steps, so real time gets
    // the full 5 s. Game time is cut to its limit of 0.1 s, which keeps the game from leaping
    // after a pause.
    EXPECT_NEAR(engine.timer().getFrameDelta(Timer::Channel::Real), 5.0f, 1e-4f);
    EXPECT_NEAR(engine.timer().getFrameDelta(Timer::Channel::Game), 0.1f, 1e-6f);
}

// Start-up on a busy machine: every reading of the clock finds a quarter of
// a second gone. The GUI's clock (the frame clock) starts with the first
// frame, so a recorded run's animations take the same frames however long
// start-up took.
TEST_F(EngineControllerTest, StartUpTimeReachesNeitherTheFrameClockNorTheFrameTimes) {
    // Each reading moves the clock itself, so the number of readings taken during start-up would
    // show in any time derived from them.
    svc().setTimerClock([this] { return now += 250'000; });
    ASSERT_TRUE(startEngine(params));
    EngineController& engine = svc();
    EXPECT_EQ(engine.timer().getFrameClockMicros(), 0);
    EXPECT_EQ(engine.timer().getTimeSinceStart(), 0.0f);
    EXPECT_EQ(engine.timer().getFrameDelta(Timer::Channel::Real), 0.0f);
    engine.timer().setFixedFrameTime(1.0f / 60.0f);
    frame();
    // One frame of 1/60 s rounded to whole microseconds; the quarter seconds read from the clock
    // do not enter into it.
    EXPECT_EQ(engine.timer().getFrameClockMicros(), 16'667);
}

// A loader made slow on purpose: its decode holds until the main thread
// sleeps in a flush waiting for it, or until the test lets it go.
class SlowHolder final : public IResourceHolder {
public:
    // Both arguments are kept as references, so the manager and the flag have to outlive the
    // holder.
    SlowHolder(const ResourceManager& manager, const std::atomic<bool>& released)
        : manager_(manager), released_(released) {}
    void listDependencies(ResourceDataSource&, std::vector<std::string>&) override {}
    // Must not run on the main thread: both things it waits for, the flush and the flag, come from
    // there, and it would spin for good.
    bool decodeStartAsync(ResourceDataSource&, Allocator&) override {
        while (!released_.load() && manager_.getFlushWaitCount() == 0) std::this_thread::yield();
        return true;
    }
    void decodeCleanup(Allocator&) override {}
    bool createResource(Allocator&) override {
        created_ = true;
        return true;
    }
    void destroyResource(Allocator&) override { created_ = false; }
    // Null until createResource has run and again after destroyResource, so created_ alone decides
    // whether there is a resource to hand out.
    void* getResource() override { return created_ ? this : nullptr; }

private:
    const ResourceManager& manager_;
    const std::atomic<bool>& released_;
    bool created_ = false;
};

// A recorded run takes what it asked to load in the next frame, however slow
// the loader; a run in real time draws on without waiting.
TEST_F(EngineControllerTest, WithAForcedFrameTimeAFrameWaitsForThePackageAskedFor) {
    // With 1/60 the frame flushes, which lets the decode go, and the file is loaded when frame()
    // returns. With 0 no frame time is forced, nothing flushes, and the file is still loading
    // after the frame.
    for (const float forced : {1.0f / 60.0f, 0.0f}) {
        SCOPED_TRACE(forced);
        ASSERT_TRUE(startEngine(params));
        ResourceManager& resources = svc().resourceManager();
        std::atomic<bool> released{false};
        // Registered anew in each round, as the round before ended with a stop that cleared the
        // managers.
        resources.holders().registerSuffix(".slow", [&] { return std::make_shared<SlowHolder>(resources, released); });
        auto files = std::make_unique<MemoryFileSystem>();
        files->write("data/a.slow", "{}");
        ASSERT_TRUE(resources.setFileSystem(std::move(files)));
        svc().timer().setFixedFrameTime(forced);
        ASSERT_TRUE(resources.loadPackageAsync({"data/a.slow"}));
        frame();
        EXPECT_EQ(resources.isLoaded(Id("data/a.slow")), forced > 0.0f);
        EXPECT_EQ(resources.isLoading(), forced == 0.0f);
        // Lets a decode that is still waiting finish. The flush, the unload and the stop all come
        // before the flag goes out of scope, because the holder refers to it.
        released = true;
        EXPECT_TRUE(resources.flushLoading());
        EXPECT_TRUE(resources.unloadPackage({"data/a.slow"}));
        stopEngine();
    }
}

TEST_F(EngineControllerTest, ScreenSizeComesFromTheInitParametersNotTheDrawable) {
    ASSERT_TRUE(startEngine(params));
    // Changed after the start, so that the two possible sources of the size disagree.
    view->setDrawableSize({100, 50});
    EXPECT_EQ(svc().getScreenSize(), glm::vec2(32.0f, 24.0f));
}

TEST_F(EngineControllerTest, GuiAnimationsRunOnTheFrameTimerNotTheWallClock) {
    ASSERT_TRUE(startEngine(params));
    svc().timer().setFixedFrameTime(1.0f / 60.0f);
    tb::TBWidget* widget = new tb::TBWidget;
    svc().guiManager().getRoot()->AddChild(widget);
    tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationOpacity(widget, 0.0f, 1.0f, false),
                                           tb::ANIMATION_CURVE_LINEAR, 100.0);
    // The clock leaps ahead by seconds a frame; the animation still takes
    // its six frames of 1/60 s and a little more.
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) {
        now += 3'000'000;
        frame();
        seen.push_back(widget->GetOpacity());
    }
    EXPECT_EQ(seen[0], 0.0f) << "timed from its first frame";
    // The animation gains about 16.7 of its 100 ms a frame, so seen[3] is near 0.5 and seen[5]
    // near 0.83. seen[6] may fall just short of 1 by rounding and is left unchecked. On the wall
    // clock, three seconds a frame, it would have ended by the second frame.
    EXPECT_GT(seen[3], 0.4f);
    EXPECT_LT(seen[3], 0.6f);
    EXPECT_LT(seen[5], 1.0f);
    EXPECT_EQ(seen[7], 1.0f);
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

// Input delivered between frames and the frames themselves that run out of
// memory are dropped where they stood and told once each, apart: a failing
// handler, or a widget whose deletion on the way met a listener out of
// memory (which its destructor could not pass on). A frame drawn whole is
// counted as shown.
TEST_F(EngineControllerTest, InputAndFramesThatRunOutOfMemoryAreToldOnceEach) {
    ASSERT_TRUE(startEngine(params));
    svc().createWorld();
    struct FailingOnDelete : tb::TBWidgetListener {
        // Raised just around the one deletion below, so other widgets deleted while the listener
        // is registered go without a failure.
        bool failing = false;
        void OnWidgetDelete(tb::TBWidget*) override {
            if (failing) throw std::bad_alloc();
        }
    } listener;
    tb::TBWidgetListener::AddGlobalListener(&listener);
    const auto deleteAWidget = [&listener] {
        auto* widget = new tb::TBWidget();
        svc().guiManager().getRoot()->AddChild(widget);
        listener.failing = true;
        delete widget;
        // Reached even though the listener threw, because the failure does not leave the widget's
        // destructor; it is noted and has to be asked for afterwards.
        listener.failing = false;
    };

    bool ran = false;
    svc().deliverInput([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(svc().takeInputOutOfMemory());
    svc().deliverInput([] { throw std::bad_alloc(); });
    // Two failures in a row give one report: it is a flag that taking clears, not a count.
    svc().deliverInput(deleteAWidget);
    EXPECT_FALSE(svc().takeOutOfMemory()) << "input is not a frame";
    EXPECT_TRUE(svc().takeInputOutOfMemory());
    EXPECT_FALSE(svc().takeInputOutOfMemory()) << "told once";

    frame();
    // The shown frame number can lag behind the submitted one until the back end has finished, so
    // both are compared after waiting.
    svc().renderManager().waitIdle();
    EXPECT_FALSE(svc().takeOutOfMemory());
    const std::uint64_t shown = svc().renderManager().lastFrameShown();
    EXPECT_EQ(shown, svc().renderManager().lastFrameSubmitted());
    EXPECT_GT(shown, 0u);

    OnceListener failing([] { throw std::bad_alloc(); });
    svc().timeManager().registerTimeListener(&failing);
    frame();
    EXPECT_TRUE(svc().takeOutOfMemory());
    EXPECT_FALSE(svc().takeOutOfMemory()) << "told once";
    // The first listener is still registered but already spent, so the next frame's failure comes
    // from this one alone.
    OnceListener deleting(deleteAWidget);
    svc().timeManager().registerTimeListener(&deleting);
    frame();
    EXPECT_TRUE(svc().takeOutOfMemory());
    EXPECT_FALSE(svc().takeInputOutOfMemory());
    svc().renderManager().waitIdle();
    // Two frames ran since the count was taken. The throwing listener cut its frame short, while
    // the failed deletion did not stop the frame around it, so the count rises by one and not by
    // two.
    EXPECT_EQ(svc().renderManager().lastFrameShown(), shown + 1) << "the frame that failed was not drawn";
    // The listener lives on this test's stack and the list is global, so it has to leave before
    // the test returns; TearDown still deletes widgets.
    tb::TBWidgetListener::RemoveGlobalListener(&listener);
}

TEST_F(EngineControllerTest, AWorldDestroyedDuringItsUpdateIsNeitherDrawnNorDeletedMidUpdate) {
    ASSERT_TRUE(startEngine(params));
    svc().createWorld();
    OnceListener destroyer([] { svc().destroyWorld(); });
    // Registered with the world's own time manager, so the world is asked to go while its update
    // is still on the call stack. It must vanish from world() at once, yet its memory has to last
    // until that update returns.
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
    // Compares addresses only, as the old world may no longer be used here. It was still alive
    // when the new one was made, so the two cannot share an address.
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
    // The package named just the world file; the meshes were loaded because the world depends on
    // them.
    EXPECT_TRUE(resources.isLoaded(Id("data/meshes/crate.mesh")));
    EXPECT_TRUE(resources.isLoaded(Id("data/meshes/ship.mesh")));
    ASSERT_TRUE(svc().loadWorld("data/worlds/sample.world"));
    EXPECT_EQ(svc().world()->getEntitiesCount(), 2);
    frame();
    // The world goes before its package, since its entities use the meshes the package holds.
    svc().destroyWorld();
    EXPECT_TRUE(resources.unloadPackage({"data/worlds/sample.world"}));
}

struct ConsoleVariableCase {
    const char* name;
    bool isInt;
    std::int32_t value;
    const char* description;
};

TEST(EngineConsoleVariablesTest, DeclaredBeforeTheEngineStarts) {
    const ConsoleVariableCase cases[] = {
        {"bullet_dbg_draw", false, 0, "Draw bullet physics debug"},
        {"pref_fps", true, 30, "Preferred FPS"},
        {"obj_indexize", false, 1, "Indexize obj meshes"},
    };
    const ConsoleVariables& variables = ConsoleVariables::global();
    for (const ConsoleVariableCase& c : cases) {
        if (c.isInt) {
            EXPECT_EQ(variables.getInt(c.name, -1), c.value) << c.name;
        } else {
            // The fallback is the opposite of the expected value, so a missing variable fails the
            // check: for an expected 0 the fallback is true.
            EXPECT_EQ(variables.getBool(c.name, c.value == 0), c.value != 0) << c.name;
        }
        EXPECT_EQ(variables.getDescription(c.name), c.description);
    }
}

TEST_F(EngineControllerTest, WorldsGetPhysicsFromTheSettingsFileMeshesAndGameTime) {
    params.physicsConfigPath = "data/configs/physics.json";
    ASSERT_TRUE(startEngine(params));
    ResourceManager& resources = svc().resourceManager();
    ASSERT_TRUE(resources.loadPackageAsync({"data/meshes/crate.mesh"}) && resources.flushLoading());
    svc().createWorld();
    World& world = *svc().world();
    PhysicsComponentProcessor& physics = world.physics();
    EXPECT_NEAR(physics.getPhysicsWorld()->getGravity().y(), -9.81f, 1e-5f);
    ASSERT_NE(physics.findCollisionGroup(Id("player")), nullptr);

    const Entity crate = world.spawn();
    PhysicsComponentCreationParams box;
    box.setShape("box");
    box.groupId = Id("asteroid");
    physics.add(crate, box, Id("data/meshes/crate.mesh"));
    ASSERT_NE(physics.getBody(crate), nullptr) << "the mesh came through the adapter";
    EXPECT_EQ(svc().physicsMeshes().cachedCount(), 1u);

    // Ten frames of 0.05 s: the crate falls by about g t^2 / 2.
    for (int i = 0; i < 10; ++i) {
        // 0.05 s lies under the 0.1 s limit on game time, so none of the fall is cut off.
        now += 50'000;
        frame();
    }
    // Ten frames make t = 0.5 s, so the drop is 0.5 * 9.81 * 0.25, about 1.23. The tolerance
    // leaves room for physics moving in discrete steps.
    EXPECT_NEAR(world.sceneGraph().getWorldPosition(crate).y, -0.5f * 9.81f * 0.25f, 0.15f);
    svc().destroyWorld();
    EXPECT_TRUE(resources.unloadPackage({"data/meshes/crate.mesh"}));
}

TEST_F(EngineControllerTest, PhysicsSettingsFileBrokenFailsStartButMissingMeansNoGravity) {
    std::string folder = (std::filesystem::temp_directory_path() / "grelt-controller-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, which is why the path is a string that
    // can be changed.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    std::filesystem::create_directories(std::filesystem::path(folder) / "data/configs");
    std::ofstream(std::filesystem::path(folder) / "data/configs/broken.json") << "{\"gravity\": [0, -9.81";
    // Well-formed JSON, but a list where settings are expected, so it fails for another reason
    // than the cut-off file above.
    std::ofstream(std::filesystem::path(folder) / "data/configs/list.json") << "[1, 2]";
    platform::setBundleRoot(folder);

    for (const char* bad : {"data/configs/broken.json", "data/configs/list.json"}) {
        params.physicsConfigPath = bad;
        EXPECT_FALSE(startEngine(params)) << bad;
        EXPECT_FALSE(svc().isInitialized());
    }
    params.physicsConfigPath = "data/configs/missing.json";
    ASSERT_TRUE(startEngine(params));
    svc().createWorld();
    EXPECT_EQ(svc().world()->physics().getPhysicsWorld()->getGravity(), btVector3(0.0f, 0.0f, 0.0f));
    // The engine stops while its folder still exists, and the bundle root, a setting of the whole
    // process, points back to the sources before the folder is deleted.
    stopEngine();
    platform::setBundleRoot(GRELT_SOURCE_DIR);
    std::filesystem::remove_all(folder);
}

TEST_F(EngineControllerTest, ScriptsReachTheCurrentWorldAndItsParticles) {
    ASSERT_TRUE(startEngine(params));
    ResourceManager& resources = svc().resourceManager();
    ASSERT_TRUE(resources.loadPackageAsync({"data/vfx/sparks.vfx"}) && resources.flushLoading());
    // The <- operator creates the slot in the root table, where scriptSlot() finds it; the script
    // below can then assign to it with a plain =.
    EXPECT_TRUE(svc().scriptManager().doString("outcome <- grelt.world() == null ? \"no world\" : \"world\";"));
    EXPECT_EQ(scriptSlot("outcome"), "no world");

    svc().createWorld();
    ASSERT_TRUE(svc().scriptManager().doString(R"(
        local world = grelt.world();
        local e = world.spawn();
        world.vfx.addWithResource(e, grelt.Id("data/vfx/sparks.vfx"));
        outcome = world.vfx.has(e) ? "effect " + world.getEntitiesCount() : "no effect";
    )"));
    EXPECT_EQ(scriptSlot("outcome"), "effect 1");
    svc().destroyWorld();
    EXPECT_TRUE(resources.unloadPackage({"data/vfx/sparks.vfx"}));
}

// Bright pixels of the last presented frame (any channel above a quarter).
int litPixels(MTK::View& view) {
    MTL::TexturePtr frame = view.lastPresentedTexture();
    if (!frame) {
        // Kept apart from 0, so a test that expects a dark picture also fails when no picture was
        // presented.
        return -1;
    }
    const MTL::UInteger w = frame->width();
    const MTL::UInteger h = frame->height();
    std::vector<std::uint8_t> bytes(w * h * 4);
    frame->getBytes(bytes.data(), w * 4, MTL::Region::Make2D(0, 0, w, h), 0);
    int lit = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Pixels are four bytes each; the fourth is skipped, so an opaque black pixel does not
        // count as lit.
        lit += (bytes[i] > 64 || bytes[i + 1] > 64 || bytes[i + 2] > 64) ? 1 : 0;
    }
    return lit;
}

TEST_F(EngineControllerTest, ParticleEffectsOfTheWorldAreDrawn) {
    ASSERT_TRUE(startEngine(params));
    ResourceManager& resources = svc().resourceManager();
    ASSERT_TRUE(resources.loadPackageAsync({"data/vfx/fountain.vfx"}) && resources.flushLoading());
    svc().createWorld();
    World& world = *svc().world();
    const Entity fountain = world.spawn();
    world.sceneGraph().setPosition(fountain, glm::vec3(0.0f, -0.5f, -3.0f));
    // The same entity and the same 20 frames, about a third of a second, run first without the
    // effect. Whatever is lit after the second run therefore comes from the particles.
    for (int i = 0; i < 20; ++i) {
        now += 16'667;
        frame();
    }
    EXPECT_EQ(litPixels(*view), 0) << "an empty world draws only the clear colour";

    world.vfx().addWithResource(fountain, Id("data/vfx/fountain.vfx"));
    for (int i = 0; i < 20; ++i) {
        now += 16'667;
        frame();
    }
    EXPECT_GT(litPixels(*view), 4);
    svc().destroyWorld();
    EXPECT_TRUE(resources.unloadPackage({"data/vfx/fountain.vfx"}));
}

// Each way a script's world goes away under it: the script's next use is a
// script error it can catch, and the engine carries on.
TEST_F(EngineControllerTest, AWorldHeldByAScriptAcrossARecreationGivesAScriptError) {
    // A read, a call on a part of the world kept in its own slot, and a call that would change the
    // world: each has to notice the release.
    const char* const uses[] = {
        "held.getEntitiesCount()",
        "heldPhysics.add(grelt.Entity(), grelt.PhysicsComponentCreationParams(), grelt.Id(\"x\"))",
        "held.spawn()",
    };
    ASSERT_TRUE(startEngine(params));
    ScriptManager& scripts = svc().scriptManager();
    for (const char* use : uses) {
        svc().createWorld();
        ASSERT_TRUE(scripts.doString("held <- grelt.world(); heldPhysics <- held.physics;"));
        // Replaces the world while the script still holds the old one and its physics.
        svc().createWorld();
        // The script catches the error itself, so doString still succeeds and the message can be
        // read from the slot.
        ASSERT_TRUE(scripts.doString(std::string("outcome <- \"no error\"; try { ") + use +
                                     "; } catch (e) { outcome = e; }"));
        EXPECT_NE(scriptSlot("outcome").find("has been released"), std::string::npos)
            << use << ": " << scriptSlot("outcome");
        EXPECT_TRUE(scripts.doString("outcome = \"\" + grelt.world().getEntitiesCount();"));
        EXPECT_EQ(scriptSlot("outcome"), "0") << "the new world is usable";
    }
}

TEST_F(EngineControllerTest, AWorldReplacedDuringItsUpdateIsReleasedForScriptsAtOnce) {
    ASSERT_TRUE(startEngine(params));
    svc().createWorld();
    ScriptManager& scripts = svc().scriptManager();
    ASSERT_TRUE(scripts.doString("held <- grelt.world();"));
    OnceListener replacer([&scripts] {
        svc().createWorld();
        // Runs inside the old world's update, before it can be deleted: the script's hold on it
        // must end with the replacement, not with the deletion.
        scripts.doString("outcome <- \"no error\"; try { held.spawn(); } catch (e) { outcome = e; }");
    });
    svc().world()->timeManager().registerTimeListener(&replacer);
    frame();
    EXPECT_NE(scriptSlot("outcome").find("has been released"), std::string::npos) << scriptSlot("outcome");
}

TEST_F(EngineControllerTest, AFreeFlyCameraFliesWhileAKeyIsHeldInTheInputManager) {
    ASSERT_TRUE(startEngine(params));
    svc().createWorld();
    // The angles are shared by all cameras and outlast each of them, so they are set here to make
    // forward mean negative z.
    FPSCamera::setAngles(0.0f, 0.0f);
    {
        // The inner block ends the camera's life before the world it works with is destroyed.
        FPSCamera camera(svc().fpsCameraServices(), true, glm::vec3(0.0f), 2.0f, 0.5f, 60.0f, 0.1f, 100.0f);
        svc().inputManager().setKeyState(FPSCamera::kKeysForward[0], InputManager::kPressed);
        for (int i = 0; i < 3; ++i) {
            now += 50'000;
            frame();
        }
        // Three frames of 0.05 s at speed 2 make 0.3 units. After the key is released, the fourth
        // frame must add nothing.
        EXPECT_NEAR(camera.getPosition().z, -0.3f, 1e-4f);
        svc().inputManager().setKeyState(FPSCamera::kKeysForward[0], InputManager::kReleased);
        now += 50'000;
        frame();
        EXPECT_NEAR(camera.getPosition().z, -0.3f, 1e-4f);
    }
    svc().destroyWorld();
    // The camera's services need a current world; without one the call throws instead of handing
    // out something unusable.
    EXPECT_THROW(svc().fpsCameraServices(), std::logic_error);
}

} // namespace
} // namespace grelt
