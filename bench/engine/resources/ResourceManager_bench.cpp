#include "engine/platform/Platform.h"
#include "engine/resources/MemoryFileSystem.h"
#include "engine/resources/PackageFile.h"
#include "engine/resources/ResourceManager.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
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

// A package listing as a damaged or hostile install could ship it: one
// entity description (with a child) listed over and over, or paths of
// descriptions that do not exist, in a bundle folder of its own.
class Listing {
public:
    Listing(bool missing, std::int64_t count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "grelt-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        m_bundle = pattern;
        std::filesystem::create_directories(m_bundle / "data/entities");
        std::filesystem::create_directories(m_bundle / "data/packages");
        std::ofstream(m_bundle / "data/entities/crate.entity")
            << R"({"components": [{"type": "tags", "data": {"tags": ["crate", "cargo"]}}],
                  "children": [{"components": [{"type": "scenegraph", "data": {"scale": [2, 2, 2]}}]}]})";
        std::ofstream listing(m_bundle / kPath);
        listing << "[";
        for (std::int64_t i = 0; i < count; ++i) {
            listing << (i ? ",\n" : "\n")
                    << (missing ? "\"data/entities/gone_" + std::to_string(i) + ".entity\"" : "\"data/entities/crate.entity\"");
        }
        listing << "\n]\n";
        listing.close();
        grelt::platform::setBundleRoot(m_bundle);
        manager.initialize();
        manager.setLogSink([](const std::string&) {});
    }
    ~Listing() {
        manager.shutdown();
        grelt::platform::setBundleRoot({});
        if (!m_bundle.empty()) std::filesystem::remove_all(m_bundle);
    }
    bool ok() const { return !m_bundle.empty(); }
    std::vector<std::string> read() {
        std::vector<std::string> paths;
        grelt::readPackageFile(manager.getFileSystem(), kPath, paths);
        return paths;
    }

    static constexpr const char* kPath = "data/packages/listing.package";
    grelt::ResourceManager manager;

private:
    std::filesystem::path m_bundle;
};

// Per listed path: reading the listing (the JSON text) through the bundle's
// file system.
void BM_PackageListingRead(benchmark::State& state) {
    const auto count = static_cast<std::int64_t>(state.range(0));
    Listing listing(false, count);
    if (!listing.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(listing.read());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_PackageListingRead)->ArgName("paths")->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per listed path: loading the listing and unloading it again, with the
// files it names read through the bundle's file system.
void BM_PackageListingLoad(benchmark::State& state) {
    const bool missing = state.range(0) != 0;
    const auto count = static_cast<std::int64_t>(state.range(1));
    Listing listing(missing, count);
    if (!listing.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::vector<std::string> paths = listing.read();
    for (auto _ : state) {
        listing.manager.loadPackageAsync(paths);
        listing.manager.flushLoading();
        listing.manager.unloadPackage(paths);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_PackageListingLoad)
    ->ArgNames({"missing", "paths"})
    ->Args({0, 20000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What "the order of a hash insert" means here: the Id of a listed path put
// into a hash set.
void BM_PathIdHashInsert(benchmark::State& state) {
    std::vector<std::string> paths;
    for (int i = 0; i < 20000; ++i) paths.push_back("data/entities/gone_" + std::to_string(i) + ".entity");
    for (auto _ : state) {
        std::unordered_set<grelt::Id> ids;
        for (const std::string& path : paths) ids.insert(grelt::Id(path));
        benchmark::DoNotOptimize(ids.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

BENCHMARK(BM_PathIdHashInsert)->Unit(benchmark::kMillisecond);

} // namespace
