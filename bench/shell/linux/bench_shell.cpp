// Frames per second of the sample world, headless, through the same view,
// controller and game delegate as the program (items/s = frames/s): the
// boot script's falling crate, particle fountain, sprite and HUD text
// included. The phase benchmarks time one part of the frame at a time on
// the same running sample, to show where the frame goes; the rest of a
// whole frame is render submission and the rasteriser.

#include <functional>

#include <benchmark/benchmark.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Allocator.h"
#include "engine/gui/GuiManager.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/platform/Platform.h"
#include "engine/world/World.h"
#include "shell/linux/EngineOnlyDelegate.h"
#include "shell/linux/GameViewController.h"

namespace {

// Starts the sample at the benchmark's size, runs `body` once per
// iteration, then stops everything again.
void runOnSample(benchmark::State& state, const std::function<void(shell::GameViewController&)>& body) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
    // Fixed 60 Hz frames, as the headless program runs: every run simulates
    // and draws the same frames whatever the machine's speed.
    shell::EngineOnlyDelegate::instance().setFixedFrameTime(1.0f / 60.0f);
    grelt::setAppDelegate(&shell::EngineOnlyDelegate::instance());
    grelt::createAllocator();
    {
        shell::GameViewController controller;
        if (!controller.viewDidLoad(width, height, 1.0)) {
            state.SkipWithError("the sample world did not start");
            grelt::stopEngine();
            grelt::destroyAllocator();
            return;
        }
        // Past the first frames, which make the GPU-side objects.
        for (int i = 0; i < 3; ++i) {
            controller.view()->draw();
        }
        for (auto _ : state) {
            body(controller);
        }
        shell::EngineOnlyDelegate::instance().onAppEnded();
        // Stopping waits for the frames still in flight.
        grelt::stopEngine();
    }
    grelt::destroyAllocator();
    state.SetItemsProcessed(state.iterations());
}

// What the world hands its processors in a frame.
float gameFrameTime() { return grelt::svc().timer().getFrameDelta(grelt::Timer::Channel::Game); }

void BM_SampleWorldFrame(benchmark::State& state) {
    runOnSample(state, [](shell::GameViewController& controller) { controller.view()->draw(); });
}
BENCHMARK(BM_SampleWorldFrame)->Args({1280, 720})->Args({128, 72})->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole world update: physics, the world's time manager, scene graph,
// particles, meshes and sprites.
void BM_SamplePhaseWorldUpdate(benchmark::State& state) {
    runOnSample(state, [](shell::GameViewController&) { grelt::svc().world()->update(); });
}
BENCHMARK(BM_SamplePhaseWorldUpdate)->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SamplePhasePhysics(benchmark::State& state) {
    runOnSample(state, [](shell::GameViewController&) { grelt::svc().world()->physics().update(gameFrameTime()); });
}
BENCHMARK(BM_SamplePhasePhysics)->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SamplePhaseParticles(benchmark::State& state) {
    runOnSample(state, [](shell::GameViewController&) { grelt::svc().world()->vfx().update(gameFrameTime()); });
}
BENCHMARK(BM_SamplePhaseParticles)->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SamplePhaseGuiUpdate(benchmark::State& state) {
    runOnSample(state, [](shell::GameViewController&) { grelt::svc().guiManager().update(); });
}
BENCHMARK(BM_SamplePhaseGuiUpdate)->Args({1280, 720})->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
