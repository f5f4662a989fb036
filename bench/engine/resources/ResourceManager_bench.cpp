#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A package of 500 small entity descriptions, each a few components and a
// child, loaded, flushed and unloaded once per iteration.
void BM_LoadPackage(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    grelt::ResourceManager manager;
    auto files = std::make_unique<grelt::MemoryFileSystem>();
    std::vector<std::string> package;
    for (int i = 0; i < 500; ++i) {
        std::string path = "data/entities/bench_" + std::to_string(i) + ".entity";
        files->write(path, R"({"components": [
            {"type": "scenegraph", "data": {"name": "e)" + std::to_string(i) + R"(", "position": [1, 2, 3], "rotation": [0, 45, 0]}},
            {"type": "tags", "data": {"tags": ["bench", "small", "resource"]}}],
            "children": [{"components": [{"type": "scenegraph", "data": {"scale": [2, 2, 2]}}]}]})");
        package.push_back(std::move(path));
    }
    manager.setFileSystem(std::move(files));
    manager.setLoaderThreadCount(threads);
    for (auto _ : state) {
        manager.loadPackageAsync(package);
        manager.flushLoading();
        state.PauseTiming();
        if (manager.getResourceCount() != package.size()) {
            state.SkipWithError("package did not load whole");
        }
        manager.unloadPackage(package);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(package.size()));
}

BENCHMARK(BM_LoadPackage)->ArgName("loader_threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
