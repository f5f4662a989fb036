// Any description of any engine file kind, with the files it names, loads
// through the resource manager into a world and unloads again leaving
// nothing behind: no resource in the table, no object in the back end.
//
// Input: the first byte picks the kind of the main file (low four bits, in
// the order of kKinds) and the back end (bit 7: GL, which expands the
// includes of GLSL files; otherwise Metal); the rest is a bundle (see
// FuzzBundle.h). A main file that is no JSON is refused at once.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/JsonUtils.h"
#include "engine/resources/PackageFile.h"
#include "engine/world/World.h"
#include "engine/world/WorldFileLoader.h"
#include "tests/engine/resources/FuzzBundle.h"

namespace {

constexpr const char* kKinds[] = {".world", ".entity", ".package", ".vfx", ".mtl",
                                  ".shader", ".texture", ".mesh", ".anim"};
constexpr std::size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What the game does with loaded descriptions: worlds are applied, entities
// spawned, and the world runs a frame.
void useInWorld(grelt::fuzz::Engine& engine, const std::vector<std::string>& paths) {
    // A world costs its physics pools: none is made for nothing to put in it.
    const auto placed = [](const std::string& path) { return endsWith(path, ".world") || endsWith(path, ".entity"); };
    if (std::none_of(paths.begin(), paths.end(), placed)) {
        return;
    }
    grelt::World world(engine.builtins);
    for (const std::string& path : paths) {
        if (endsWith(path, ".world")) {
            grelt::loadWorldFile(path, world);
        } else if (endsWith(path, ".entity")) {
            world.spawnFromFile(path);
        }
    }
    world.update();
    world.destroyWorld();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static grelt::fuzz::Engine engine;
    if (size == 0 || (data[0] & 0x0F) >= kKindCount) {
        return -1;
    }
    const grelt::fuzz::Bundle bundle =
        grelt::fuzz::readBundle(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (grelt::JsonUtils::fromString(bundle.main).isNull()) {
        return -1;
    }
    const std::string mainPath = std::string("data/fuzz/main") + kKinds[data[0] & 0x0F];
    engine.backend->id = (data[0] & 0x80) != 0 ? grelt::RenderBackendID::GL : grelt::RenderBackendID::METAL;
    const grelt::fuzz::Engine::Mounted mounted = engine.mount(bundle, mainPath);

    std::vector<std::string> paths;
    if (endsWith(mainPath, ".package")) {
        grelt::readPackageFile(engine.resources.getFileSystem(), mainPath, paths);
    } else {
        paths.push_back(mainPath);
    }
    if (!engine.resources.loadPackageAsync(paths) || !engine.resources.flushLoading()) {
        std::abort();
    }
    useInWorld(engine, paths);
    if (!engine.resources.unloadPackage(paths) && !paths.empty()) {
        std::abort();
    }
    if (engine.resources.getResourceCount() != 0 || engine.backend->live() != engine.baseline) {
        std::abort();
    }
    return 0;
}
