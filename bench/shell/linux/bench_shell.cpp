// Frames per second of the sample world, headless, through the same view,
// controller and game delegate as the program (items/s = frames/s).

#include <benchmark/benchmark.h>

#include "engine/controller/EngineController.h"
#include "engine/core/Allocator.h"
#include "engine/platform/Platform.h"
#include "shell/linux/EngineOnlyDelegate.h"
#include "shell/linux/GameViewController.h"

namespace {

void BM_SampleWorldFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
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
        for (auto _ : state) {
            controller.view()->draw();
        }
        shell::EngineOnlyDelegate::instance().onAppEnded();
        // Stopping waits for the frames still in flight.
        grelt::stopEngine();
    }
    grelt::destroyAllocator();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleWorldFrame)->Args({1280, 720})->Args({128, 72})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
